// TARVOLIN.INI on disk: the reader, the writer and the version probe.
#include "config/settings_file.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/path.h"
#include "ui/boxes.h"
#include "ui/toolkit/toolkit.h"

namespace config {
namespace {

constexpr char kErrorTitle[] = " Error! ";
constexpr char kCloseFailed[] = "Attempt to close file failed!";
// Run-time error numbers for I/O failures that carry no host error code.
constexpr int kDiskReadError = 100;
constexpr int kDiskWriteError = 101;

int IoErrorCode(const platform::Status& status, int fallback) {
  return status.code() != 0 ? status.code() : fallback;
}

// The whole content of the existing file at path. An open or read failure ends the program through
// the run-time error report. False only when closing failed (after the box); *text is complete then.
bool ReadWholeFile(platform::Env& env, const std::string& path, std::string* text) {
  std::unique_ptr<platform::File> file;
  platform::Status status = env.OpenFile(path, platform::OpenMode::kRead, &file);
  if (!status.ok()) ui::RaiseRunTimeError(IoErrorCode(status, kDiskReadError));
  text->clear();
  char buffer[4096];
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    status = file->Read(offset, buffer, sizeof buffer, &got);
    if (!status.ok()) ui::RaiseRunTimeError(IoErrorCode(status, kDiskReadError));
    text->append(buffer, got);
    offset += got;
    if (got < sizeof buffer) break;
  }
  if (!file->Close().ok()) {
    ui::MessageBox(kErrorTitle, kCloseFailed);
    return false;
  }
  return true;
}

}  // namespace

SettingsFile SettingsFileIn(platform::Env* env, const std::string& home_directory,
                            const std::string& version_number) {
  SettingsFile file;
  file.env = env;
  file.path = home_directory + kSettingsFileName;
  file.home_directory = home_directory;
  file.version_number = version_number;
  return file;
}

void LoadSettings(const SettingsFile& file, Settings* settings) {
  SetDefaultSettings(file.home_directory, settings);
  if (!file.env->FileExists(file.path)) {
    ui::MessageBox(" Information ", "The file " + file.path + " could not be found!  " +
                                        "Tarvolin will create a new one for you.");
    SaveSettings(file, *settings);
    return;
  }
  std::string text;
  ReadWholeFile(*file.env, file.path, &text);
  std::vector<std::string> lines;
  SplitTextLines(text, &lines);
  for (const std::string& line : lines) ApplySettingsLine(line, settings);
}

void SaveSettings(const SettingsFile& file, const Settings& settings) {
  platform::Env& env = *file.env;
  // The new text is written beside the old file and renamed over it only once it is complete and on
  // the device; deleting the old file first would lose every setting to a crash or a full disk.
  const std::string temp_path = platform::ForceExtension(file.path, "$$$");
  const std::string text = FormatSettings(settings, file.version_number);

  std::unique_ptr<platform::File> out;
  if (!env.OpenFile(temp_path, platform::OpenMode::kCreate, &out).ok()) {
    ui::MessageBox(kErrorTitle, "The file " + file.path + " could not be opened.");
    return;
  }
  platform::Status status = out->Write(0, text.data(), text.size());
  if (status.ok()) status = out->Sync();
  if (!status.ok()) {
    out.reset();
    (void)env.DeleteFile(temp_path);
    ui::RaiseRunTimeError(IoErrorCode(status, kDiskWriteError));
  }
  if (!out->Close().ok()) {
    ui::MessageBox(kErrorTitle, kCloseFailed);
    (void)env.DeleteFile(temp_path);
    return;
  }
  // Renaming replaces the old file even when it is read-only.
  if (!env.RenameFile(temp_path, file.path).ok()) {
    ui::MessageBox(kErrorTitle, "Could not erase the file " + file.path + ".");
    (void)env.DeleteFile(temp_path);
  }
}

bool ReadIniVersion(const SettingsFile& file, std::string* version) {
  version->clear();
  if (!file.env->FileExists(file.path)) return false;
  std::string text;
  const bool closed = ReadWholeFile(*file.env, file.path, &text);
  std::vector<std::string> lines;
  SplitTextLines(text, &lines);
  *version = FindIniVersion(lines);
  return closed;
}

}  // namespace config
