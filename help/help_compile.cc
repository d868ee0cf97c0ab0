// tarvolin_helpc SOURCE OUTPUT: checks the help text and writes it as the help file.
//
// The help file is the help text itself, so the tree keeps it readable and diffable; this step
// makes sure that what the program will read parses, with every cross-reference leading to a
// topic of the file. A fault is reported as "SOURCE: line N: what" and fails the build.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/env.h"
#include "ui/help_file.h"

namespace {

platform::Status ReadAll(platform::Env& env, const std::string& path, std::string* text) {
  std::unique_ptr<platform::File> file;
  platform::Status s = env.OpenFile(path, platform::OpenMode::kRead, &file);
  if (!s.ok()) return s;
  uint64_t size = 0;
  s = file->Size(&size);
  if (!s.ok()) return s;
  text->assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  s = file->Read(0, text->data(), text->size(), &got);
  text->resize(got);
  return s;
}

platform::Status WriteAll(platform::Env& env, const std::string& path, const std::string& text) {
  std::unique_ptr<platform::File> file;
  platform::Status s = env.OpenFile(path, platform::OpenMode::kCreate, &file);
  if (!s.ok()) return s;
  s = file->Write(0, text.data(), text.size());
  if (!s.ok()) return s;
  return file->Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tarvolin_helpc SOURCE OUTPUT\n");
    return 2;
  }
  platform::Env& env = *platform::Env::Default();
  std::string text;
  platform::Status s = ReadAll(env, argv[1], &text);
  if (s.ok()) {
    ui::HelpFile help;
    s = ui::ParseHelpText(text, &help);
  }
  if (s.ok()) s = WriteAll(env, argv[2], text);
  if (!s.ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], s.message().c_str());
    return 1;
  }
  return 0;
}
