// Removing the predecessor's SET line from the start-up batch file.
#include "upgrade/autoexec.h"

#include <memory>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "platform/files.h"
#include "platform/path.h"
#include "ui/toolkit/toolkit.h"

namespace upgrade {
namespace {

// Lines are cut to this length before they are trimmed.
constexpr size_t kMaxLineLength = 255;
constexpr std::string_view kOldSetStatement = "SET TARVOLA=";
// Run-time error numbers for I/O failures that carry no host error code.
constexpr int kDiskReadError = 100;
constexpr int kDiskWriteError = 101;

// The cast keeps bytes above 127, such as code page 437 letters, from counting as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Returns a narrower view into the caller's storage; nothing is copied.
std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

// Only ASCII a to z are upper-cased. "SET TARVOLA =1" fails at the space where '=' is expected,
// and "SET TARVOLAX=1" fails at 'X'.
bool SetsOldVariable(std::string_view line) {
  if (line.size() < kOldSetStatement.size()) return false;
  for (size_t i = 0; i < kOldSetStatement.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kOldSetStatement[i]) return false;
  }
  return true;
}

[[noreturn]] void Fail(const platform::Status& status, int fallback) {
  // The host's error code is used when there is one; a zero code gets the caller's fallback number
  // instead.
  ui::RaiseRunTimeError(status.code() != 0 ? status.code() : fallback);
}

}  // namespace

std::string WithoutOldSetStatement(const std::string& text) {
  std::vector<std::string> lines;
  config::SplitTextLines(text, &lines);
  std::string result;
  for (const std::string& line : lines) {
    // The cut comes before the trim. With 250 spaces followed by "SET TARVOLA=1", the first 255
    // characters end in "SET T", which trims to "SET T" and is kept.
    std::string_view kept = Trimmed(std::string_view(line).substr(0, kMaxLineLength));
    if (SetsOldVariable(kept)) continue;
    result.append(kept);
    // Every kept line gets CR LF, the last one included, even when the input ended without a line
    // break.
    result.append("\r\n");
  }
  return result;
}

std::string BackupNameOf(const std::string& path) { return platform::ForceExtension(path, "BAK"); }

void RemoveOldSetStatement(platform::Env& env) {
  const std::string path = env.GetEnvironment(kAutoexecVariable);
  // An unset variable or a missing file leaves everything untouched.
  if (path.empty() || !env.FileExists(path)) return;

  std::string old_text;
  platform::Status status = platform::ReadFileToString(env, path, &old_text);
  // The whole file is read before anything is written.
  if (!status.ok()) Fail(status, kDiskReadError);
  const std::string new_text = WithoutOldSetStatement(old_text);

  std::unique_ptr<platform::FileReplacement> replacement;
  status = platform::FileReplacement::Begin(env, path, &replacement);
  if (!status.ok()) Fail(status, kDiskWriteError);
  status = replacement->file()->Write(0, new_text.data(), new_text.size());
  if (!status.ok()) Fail(status, kDiskWriteError);
  // The backup is written before Commit. If writing it fails, the replacement never takes the
  // start-up file's place.
  status = platform::WriteFileAtomically(env, BackupNameOf(path), old_text);
  if (!status.ok()) Fail(status, kDiskWriteError);
  status = replacement->Commit();
  if (!status.ok()) Fail(status, kDiskWriteError);
}

}  // namespace upgrade
