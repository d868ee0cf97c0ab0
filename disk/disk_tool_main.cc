// tarvolin-disk: the disk engine from the command line, without the full-screen program. A
// developer's tool for scripts, benchmarks and the boot test:
//
//   tarvolin-disk read   DRIVE TYPE IMAGE            diskette -> new image file
//   tarvolin-disk write  DRIVE TYPE IMAGE [--verify] [--format]
//                                                    image file -> diskette (--format: answer
//                                                    Yes when the diskette is not formatted)
//   tarvolin-disk format DRIVE TYPE [--verify] [--label LABEL]
//
// DRIVE is A or B, TYPE one of 360K, 720K, 1.2M, 1.44M. The drives come from the environment
// (TARVOLIN_DRIVE_A, ...) as in the program. Boxes are written to standard error as "TITLE: TEXT";
// the exit status is 0 when the operation succeeded and 1 otherwise.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk_context.h"
#include "disk/drive_factory.h"
#include "disk/format.h"
#include "disk/imaging.h"
#include "platform/cp437.h"
#include "platform/env.h"
#include "platform/files.h"

namespace {

class ConsoleInteraction : public disk::Interaction {
 public:
  explicit ConsoleInteraction(bool format_blank) : format_blank_(format_blank) {}
  bool showed_box() const { return showed_box_; }

  void MessageBox(const std::string& title, const std::string& text) override {
    showed_box_ = true;
    std::fprintf(stderr, "%s: %s\n", Trim(title).c_str(), text.c_str());
  }
  bool AnsweredNo(const std::string& title, const std::string& text) override {
    std::fprintf(stderr, "%s: %s %s\n", Trim(title).c_str(), text.c_str(),
                 format_blank_ ? "Yes" : "No");
    if (!format_blank_) showed_box_ = true;
    return !format_blank_;
  }
  void OpenProgress(const std::string&) override {}
  void ShowCopyInfo(const std::string&, int32_t, int32_t, int32_t, int32_t) override {}
  void ShowFormatInfo(char, disk::DiskClass, bool, const std::string&) override {}
  bool UpdateProgress(int, int32_t, int32_t) override { return true; }
  void CloseProgress() override {}

 private:
  static std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    size_t e = s.find_last_not_of(' ');
    return b == std::string::npos ? s : s.substr(b, e - b + 1);
  }
  bool format_blank_;
  bool showed_box_ = false;
};

// Reads the diskette into a temporary file beside image and puts it in place only once it is
// complete and on the device: a failed read leaves nothing behind and an older file at image whole.
bool ReadIntoPlace(disk::DiskContext& ctx, char drive, disk::DiskClass disk_class,
                   const std::string& image) {
  std::unique_ptr<platform::FileReplacement> replacement;
  platform::Status status = platform::FileReplacement::Begin(ctx.env, image, &replacement);
  if (!status.ok()) {
    ctx.ui.MessageBox(" Error! ", "Could not create a file beside " + image + ": " +
                                      status.message());
    return false;
  }
  if (!disk::ReadDiskToImage(ctx, drive, disk_class, replacement->temp_path())) return false;
  if (!replacement->Commit().ok()) {
    ctx.ui.MessageBox(" Error! ", "Could not put the image file in place at " + image + ".");
    return false;
  }
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tarvolin-disk read DRIVE TYPE IMAGE\n"
               "       tarvolin-disk write DRIVE TYPE IMAGE [--verify] [--format]\n"
               "       tarvolin-disk format DRIVE TYPE [--verify] [--label LABEL]\n"
               "DRIVE: A or B; TYPE: 360K, 720K, 1.2M or 1.44M\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) return Usage();
  const std::string& command = args[0];
  std::string letter = args[1];
  if (letter.size() != 1 || (letter[0] != 'A' && letter[0] != 'B' && letter[0] != 'a' &&
                             letter[0] != 'b')) {
    return Usage();
  }
  char drive = static_cast<char>(letter[0] & ~0x20);
  auto disk_class = disk::ParseClassName(args[2]);
  if (!disk_class) return Usage();

  bool verify = false, format_blank = false;
  std::string label, image;
  size_t next = 3;
  if (command == "read" || command == "write") {
    if (args.size() < 4) return Usage();
    image = args[3];
    next = 4;
  } else if (command != "format") {
    return Usage();
  }
  for (size_t i = next; i < args.size(); ++i) {
    if (args[i] == "--verify") {
      verify = true;
    } else if (args[i] == "--format" && command == "write") {
      format_blank = true;
    } else if (args[i] == "--label" && command == "format" && i + 1 < args.size()) {
      // Labels are stored in code page 437, as DOS keeps them; the argument arrives as UTF-8.
      if (!platform::Utf8ToCp437(args[++i], &label)) {
        std::fprintf(stderr, "Error!: The volume label %s has characters a DOS label cannot hold.\n",
                     args[i].c_str());
        return 1;
      }
    } else {
      return Usage();
    }
  }

  platform::Env* env = platform::Env::Default();
  std::string home = env->GetEnvironment("TARVOLIN");
  if (home.empty() || !env->DirectoryExists(home)) home = env->GetCurrentDirectory();
  disk::DiskDrives drives;
  std::vector<std::string> problems;
  disk::MakeDrivesFromEnvironment(*env, home, &drives, &problems);
  for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());

  ConsoleInteraction ui(format_blank);
  disk::DiskContext ctx{*env, drives, ui, nullptr};
  bool ok = false;
  if (command == "read") {
    ok = ReadIntoPlace(ctx, drive, *disk_class, image);
  } else if (command == "write") {
    disk::WriteImageToDisk(ctx, drive, *disk_class, image, verify);
    ok = !ui.showed_box();
  } else {
    ok = disk::FormatDiskette(ctx, drive, *disk_class, verify, label);
  }
  return ok ? 0 : 1;
}
