// tarvzip's command line, CompressImage and ExtractImage.
#include "compressor/tarvzip.h"

#include "compressor/zip_archive.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/version.h"

namespace compressor {

namespace {

constexpr char kErrorTitle[] = " Error! ";
constexpr char kChangeDirectoryFailed[] = "Attempt to change directories failed!";

// The directory to make current for an archive: its directory part without the trailing
// separator, except at the root; empty when the name has none.
std::string ArchiveDirectory(const std::string& archive_name) {
  std::string dir = platform::DirectoryPart(archive_name);
  if (dir.size() > 1 && platform::IsSeparator(dir.back())) dir.pop_back();
  return dir;
}

uint64_t SizeOrZero(platform::Env* env, const std::string& name) {
  uint64_t size = 0;
  if (!env->GetFileSize(name, &size).ok()) return 0;
  return size;
}

// The archive layer's progress callback for one kind of operation: the display's answer, false
// when the user pressed Escape or Ctrl-Break, which cancels the operation.
ZipArchive::ProgressCallback ShowZipProgress(Reporter* reporter, int kind) {
  return [reporter, kind](uint32_t done, uint32_t total) {
    return reporter->UpdateProgress(kind, done, total);
  };
}

}  // namespace

bool CompressImage(platform::Env* env, Reporter* reporter, const std::string& image_name,
                   const std::string& archive_name) {
  MaskList masks;
  ZipStatus status = kZipOk;
  if (!AddMask(&masks, image_name, &status)) {
    reporter->ShowMessage(kErrorTitle, "Insufficient Memory!");
    return false;
  }
  // The image's name is stored in the archive, in code page 437: a name kept as host bytes has
  // no such form.
  if (platform::HasHostBytes(image_name)) {
    reporter->ShowMessage(kErrorTitle, "The name " + platform::PathForDisplay(image_name) +
                                           " holds characters outside code page 437.");
    return false;
  }
  // Compressing a file into itself would replace the image by an archive of it.
  if (platform::SameFile(*env, archive_name, image_name)) {
    reporter->ShowMessage(kErrorTitle, "The archive " + platform::PathForDisplay(archive_name) +
                                           " and the image " +
                                           platform::PathForDisplay(image_name) +
                                           " are the same file.");
    return false;
  }

  // An existing file of the archive's name, or a symbolic link there wherever it leads, is
  // replaced only by the complete new archive: until then it stays as it was, whatever goes wrong.
  ZipArchive archive(env);
  platform::FileIdentity at_name;
  if (env->GetFileIdentity(archive_name, false, &at_name).ok() &&
      !env->DirectoryExists(archive_name)) {
    archive.ReplaceZipArchive(archive_name);
  } else {
    archive.CreateZipArchive(archive_name);
  }
  if (archive.status() != kZipOk) {
    reporter->ShowMessage(kErrorTitle,
                          "Error creating ZIP file.  " + ZipStatusText(archive.status()));
    return false;
  }
  archive.SetProgressCallback(ShowZipProgress(reporter, kKindCompressing));
  archive.SetAcceptCallback([](const std::string&) { return true; });
  archive.SetOption(kStripDrive);

  reporter->OpenProgress(" Compressing Image File ", kKindCompressing, platform::kVersionText,
                         image_name, SizeOrZero(env, image_name));
  if (archive.AddFilesToArchive(masks) != kZipOk) {
    reporter->ShowMessage(kErrorTitle,
                          "Error compressing ZIP file.  " + ZipStatusText(archive.status()));
    reporter->CloseProgress();
    return false;
  }
  archive.CloseZipArchive();
  reporter->CloseProgress();
  return true;
}

bool ExtractImage(platform::Env* env, Reporter* reporter, const std::string& archive_name) {
  const MaskList every_member;
  ZipArchive archive(env);
  if (archive.OpenZipArchive(archive_name) != kZipOk) {
    reporter->ShowMessage(kErrorTitle,
                          "Error opening ZIP File.  " + ZipStatusText(archive.status()));
    return false;
  }
  archive.SetProgressCallback(ShowZipProgress(reporter, kKindDecompressing));
  archive.SetOption(kStripDrive);

  reporter->OpenProgress(" Decompressing Image File ", kKindDecompressing, platform::kVersionText,
                         archive_name, SizeOrZero(env, archive_name));
  if (archive.ExtractMembers(every_member) != kZipOk) {
    reporter->ShowMessage(kErrorTitle,
                          "Error decompressing ZIP File.  " + ZipStatusText(archive.status()));
    reporter->CloseProgress();
    return false;
  }
  archive.CloseZipArchive();
  reporter->CloseProgress();
  return true;
}

bool IsOperation(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string option = platform::UpCase(args[0]);
  return (option == "-Z" && args.size() >= 3) || (option == "-U" && args.size() >= 2);
}

int RunTarvzip(platform::Env* env, Reporter* reporter, const std::vector<std::string>& args) {
  const std::string start_directory = env->GetCurrentDirectory();
  if (!IsOperation(args)) return 1;
  if (platform::UpCase(args[0]) == "-Z") {
    return CompressImage(env, reporter, args[2], args[1]) ? 0 : 1;
  }

  // The archive is named from the start directory; after the change into its directory a
  // relative name would point elsewhere, so it is opened by its full path.
  const std::string archive_name = platform::FullPath(args[1], start_directory);
  const std::string directory = ArchiveDirectory(args[1]);
  if (!directory.empty() && !env->SetCurrentDirectory(directory).ok()) {
    reporter->ShowMessage(kErrorTitle, kChangeDirectoryFailed);
    return 1;
  }
  const bool extracted = ExtractImage(env, reporter, archive_name);
  const bool returned = env->SetCurrentDirectory(start_directory).ok();
  if (!extracted) return 1;
  if (!returned) {
    reporter->ShowMessage(kErrorTitle, kChangeDirectoryFailed);
    return 1;
  }
  return 0;
}

}  // namespace compressor
