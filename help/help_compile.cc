// tarvolin_helpc SOURCE OUTPUT: checks the help text and writes it as the help file.
//
// The help file is the help text itself, so the tree keeps it readable and diffable; this step
// makes sure that what the program will read parses, with every cross-reference leading to a
// topic of the file. A fault is reported as "SOURCE: line N: what" and fails the build.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "ui/help_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tarvolin_helpc SOURCE OUTPUT\n");
    return 2;
  }
  platform::Env& env = *platform::Env::Default();
  std::string text;
  platform::Status s = platform::ReadFileToString(env, argv[1], &text);
  if (s.ok()) {
    ui::HelpFile help;
    s = ui::ParseHelpText(text, &help);
  }
  if (s.ok()) s = platform::WriteFileAtomically(env, argv[2], text);
  if (!s.ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], s.message().c_str());
    return 1;
  }
  return 0;
}
