// Whole-file chores over an Env.
#include "platform/files.h"

#include <random>

#include "platform/path.h"

namespace platform {
namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr int kTempNameAttempts = 100;

Status Failed(FileStep step, Status status, FileStep* failed_step) {
  if (failed_step != nullptr) *failed_step = step;
  return status;
}

// A name beside target that no other user can guess: the target's name, hidden, with random
// letters that the host's random source picks. The source is set up once per thread: setting it
// up asks the processor what it offers, which costs more in a virtual machine than the rest of
// extracting a small file.
std::string TempNameBeside(const std::string& target) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::random_device source;
  // 64 random bits give the 12 letters (36^12 is about 2^62).
  uint64_t bits = (static_cast<uint64_t>(source()) << 32) | source();
  std::string random(12, ' ');
  for (char& c : random) {
    c = kLetters[bits % (sizeof kLetters - 1)];
    bits /= sizeof kLetters - 1;
  }
  return DirectoryPart(target) + "." + FileNamePart(target) + "." + random + ".TMP";
}

}  // namespace

Status ReadFileToString(Env& env, const std::string& path, std::string* text,
                        FileStep* failed_step) {
  if (failed_step != nullptr) *failed_step = FileStep::kNone;
  text->clear();
  std::unique_ptr<File> file;
  Status s = env.OpenFile(path, OpenMode::kRead, &file);
  if (!s.ok()) return Failed(FileStep::kOpen, s, failed_step);
  std::string chunk(kReadChunk, '\0');
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    s = file->Read(offset, chunk.data(), chunk.size(), &got);
    if (!s.ok()) return Failed(FileStep::kRead, s, failed_step);
    text->append(chunk.data(), got);
    offset += got;
    if (got < chunk.size()) break;
  }
  s = file->Close();
  if (!s.ok()) return Failed(FileStep::kClose, s, failed_step);
  return Status::Ok();
}

Status WriteFileAtomically(Env& env, const std::string& path, std::string_view data,
                           FileStep* failed_step) {
  if (failed_step != nullptr) *failed_step = FileStep::kNone;
  std::unique_ptr<FileReplacement> replacement;
  Status s = FileReplacement::Begin(env, path, &replacement);
  if (!s.ok()) return Failed(FileStep::kOpen, s, failed_step);
  s = replacement->file()->Write(0, data.data(), data.size());
  if (!s.ok()) return Failed(FileStep::kWrite, s, failed_step);
  return replacement->Commit(failed_step);
}

Status FileReplacement::Begin(Env& env, const std::string& target,
                              std::unique_ptr<FileReplacement>* out, LinkAtTarget links) {
  std::string resolved = target;
  Status s;
  if (links == LinkAtTarget::kFollow) s = env.ResolveSymbolicLink(target, &resolved);
  if (!s.ok()) return s;
  std::unique_ptr<File> file;
  std::string temp_path;
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    temp_path = TempNameBeside(resolved);
    s = env.OpenFile(temp_path, OpenMode::kCreateNew, &file);
    if (s.code() != kErrFileExists) break;
  }
  if (!s.ok()) return s;
  FileReplacement* replacement = new FileReplacement(env, resolved, temp_path, std::move(file));
  out->reset(replacement);
  replacement->had_target_ = env.GetFileIdentity(resolved, false, &replacement->replaced_).ok();
  // The new file takes the permission bits of the one it replaces. A link that is replaced passes
  // on nothing of what it leads to; where nothing is replaced there is nothing to pass on.
  FileIdentity linked;
  const bool copies = replacement->had_target_ &&
                      (links == LinkAtTarget::kFollow ||
                       (env.GetFileIdentity(resolved, true, &linked).ok() &&
                        linked == replacement->replaced_));
  if (copies) s = env.CopyPermissions(resolved, temp_path);
  if (!s.ok()) out->reset();
  return s;
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  file_.reset();
  (void)env_.DeleteFile(temp_path_);
}

Status FileReplacement::Commit(FileStep* failed_step) {
  if (failed_step != nullptr) *failed_step = FileStep::kNone;
  Status s = file_->Sync();
  if (!s.ok()) return Failed(FileStep::kWrite, s, failed_step);
  s = file_->Close();
  file_.reset();
  if (!s.ok()) return Failed(FileStep::kClose, s, failed_step);
  s = env_.RenameFile(temp_path_, target_);
  if (!s.ok()) return Failed(FileStep::kRename, s, failed_step);
  committed_ = true;
  s = env_.SyncDirectory(DirectoryPart(target_));
  if (!s.ok()) return Failed(FileStep::kWrite, s, failed_step);
  return Status::Ok();
}

Status FileReplacement::CommitNew(FileStep* failed_step) {
  if (failed_step != nullptr) *failed_step = FileStep::kNone;
  Status s = file_->Close();
  file_.reset();
  if (!s.ok()) return Failed(FileStep::kClose, s, failed_step);
  s = env_.RenameFile(temp_path_, target_);
  if (!s.ok()) return Failed(FileStep::kRename, s, failed_step);
  committed_ = true;
  return Status::Ok();
}

bool SameFile(Env& env, const std::string& a, const std::string& b) {
  FileIdentity id_a;
  FileIdentity id_b;
  return env.GetFileIdentity(a, true, &id_a).ok() && env.GetFileIdentity(b, true, &id_b).ok() &&
         id_a == id_b;
}

std::string FindProgramFile(Env& env, const std::string& home_directory, const std::string& name) {
  std::string in_home = AddTrailingSeparator(home_directory) + name;
  if (env.FileExists(in_home)) return in_home;
  std::string program = env.ExecutablePath();
  if (!program.empty()) {
    std::string beside = DirectoryPart(program) + name;
    if (env.FileExists(beside)) return beside;
  }
  return "";
}

}  // namespace platform
