// TARVOLIN.INI on disk: the reader, the writer and the version probe.
#include "config/settings_file.h"

#include <string>
#include <vector>

#include "platform/files.h"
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
// the run-time error report, which names the file. False only when closing failed (after the box); *text is complete then.
bool ReadTextReporting(platform::Env& env, const std::string& path, std::string* text) {
  platform::FileStep step;
  platform::Status status = platform::ReadFileToString(env, path, text, &step);
  if (status.ok()) return true;
  if (step != platform::FileStep::kClose) {
    ui::RaiseRunTimeError(IoErrorCode(status, kDiskReadError), path);
  }
  ui::MessageBox(kErrorTitle, kCloseFailed);
  return false;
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
  ReadTextReporting(*file.env, file.path, &text);
  std::vector<std::string> lines;
  SplitTextLines(text, &lines);
  for (const std::string& line : lines) ApplySettingsLine(line, settings);
}

void SaveSettings(const SettingsFile& file, const Settings& settings) {
  // A directory of that name can never be replaced by the file: say so before writing anything.
  if (file.env->DirectoryExists(file.path)) {
    ui::MessageBox(kErrorTitle, "The file " + file.path + " could not be opened.");
    return;
  }
  // The new text replaces the old file only once it is complete and on the device; deleting the old
  // file first would lose every setting to a crash or a full disk.
  platform::FileStep step;
  platform::Status status = platform::WriteFileAtomically(
      *file.env, file.path, FormatSettings(settings, file.version_number), &step);
  switch (step) {
    case platform::FileStep::kNone:
      break;
    case platform::FileStep::kOpen:
      ui::MessageBox(kErrorTitle, "The file " + file.path + " could not be opened.");
      break;
    case platform::FileStep::kClose:
      ui::MessageBox(kErrorTitle, kCloseFailed);
      break;
    case platform::FileStep::kRename:
      ui::MessageBox(kErrorTitle, "Could not erase the file " + file.path + ".");
      break;
    case platform::FileStep::kRead:
    case platform::FileStep::kWrite:
      ui::RaiseRunTimeError(IoErrorCode(status, kDiskWriteError), file.path);
  }
}

bool ReadIniVersion(const SettingsFile& file, std::string* version) {
  version->clear();
  if (!file.env->FileExists(file.path)) return false;
  std::string text;
  const bool closed = ReadTextReporting(*file.env, file.path, &text);
  std::vector<std::string> lines;
  SplitTextLines(text, &lines);
  *version = FindIniVersion(lines);
  return closed;
}

}  // namespace config
