// Whole-file chores over an Env, each written once: reading a file into memory, replacing a file
// so that a failure or a crash at any step leaves either the old content or the new one whole, and
// finding a file that ships with the program.
//
// Replacing a file, step by step (FileReplacement):
//   1. A symbolic link at the target is followed: the file it leads to is replaced, the link stays.
//   2. A temporary file is created beside that file, exclusively (never over an existing name,
//      never through a link) under a name no other user can predict, and given the old file's
//      permission bits.
//   3. The new content is written to it and synced.
//   4. It is renamed over the target and the directory is synced.
// A failure before the rename deletes the temporary file and leaves the old file untouched.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace platform {

// The step of a whole-file chore that failed, for callers whose messages tell the steps apart.
enum class FileStep {
  kNone,
  kOpen,    // opening the file, or creating the temporary file of a replacement
  kRead,
  kWrite,   // writing, or committing the data or the directory to the device
  kClose,
  kRename,  // renaming the temporary file over the target
};

// Reads the whole file at path into *text. On failure *failed_step (when given) says where; after
// a failed close *text is complete.
Status ReadFileToString(Env& env, const std::string& path, std::string* text,
                        FileStep* failed_step = nullptr);

// Replaces the file at path by one holding data, or creates it, as FileReplacement does.
Status WriteFileAtomically(Env& env, const std::string& path, std::string_view data,
                           FileStep* failed_step = nullptr);

// What a replacement does with a symbolic link at its target.
enum class LinkAtTarget {
  kFollow,   // the file the link leads to is replaced; the link stays (a name the user gave)
  kReplace,  // the link itself is replaced and what it leads to is never touched (a name that
             // came from outside, such as an archive member's)
};

// A file being replaced, for content written piece by piece. Write to file(); Commit() puts the
// new content in place. Destroyed without a successful Commit, it deletes the temporary file.
class FileReplacement {
 public:
  // Starts replacing target (steps 1 and 2 above; step 1 as links says).
  static Status Begin(Env& env, const std::string& target, std::unique_ptr<FileReplacement>* out,
                      LinkAtTarget links = LinkAtTarget::kFollow);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The temporary file, open for reading and writing.
  File* file() { return file_.get(); }
  const std::string& temp_path() const { return temp_path_; }
  // The file that is replaced: the target, or the file a link at the target leads to.
  const std::string& target() const { return target_; }
  // What was at target() when the replacement began (a link there not followed); nullptr when
  // nothing was.
  const FileIdentity* replaced() const { return had_target_ ? &replaced_ : nullptr; }

  // Syncs and closes the temporary file, renames it over the target and syncs the directory.
  // Call it once.
  Status Commit(FileStep* failed_step = nullptr);
  // Closes the temporary file and renames it into place without any sync: only for a target that
  // did not exist, whose content is kept elsewhere too (a member extracted from an archive), when
  // one sync per file would cost more than the work. The caller syncs the directory afterwards.
  Status CommitNew(FileStep* failed_step = nullptr);

 private:
  FileReplacement(Env& env, std::string target, std::string temp_path, std::unique_ptr<File> file)
      : env_(env), target_(std::move(target)), temp_path_(std::move(temp_path)),
        file_(std::move(file)) {}

  Env& env_;
  std::string target_;
  std::string temp_path_;
  std::unique_ptr<File> file_;
  bool had_target_ = false;
  FileIdentity replaced_;
  bool committed_ = false;
};

// True when both paths name one existing file (device and inode agree, links followed).
bool SameFile(Env& env, const std::string& a, const std::string& b);

// A file that ships with the program (the companion, the help file): name in home_directory when
// it is there, else beside the running program; "" when neither exists.
std::string FindProgramFile(Env& env, const std::string& home_directory, const std::string& name);

}  // namespace platform
