// Moving the predecessor's data files into place.
#include "upgrade/data_files.h"

#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/path.h"

namespace upgrade {
namespace {

// Copies go in 64 KiB chunks. A file of 204807 bytes takes four reads with data and a fifth that
// returns nothing.
constexpr size_t kCopyChunk = 64 * 1024;

std::string WithSeparator(const std::string& path) {
  // An empty path becomes "\".
  if (!path.empty() && platform::IsSeparator(path.back())) return path;
  return path + "\\";
}

// A file can be made beside name: a temporary file there is created and deleted again.
bool CanWriteBeside(platform::Env& env, const std::string& name) {
  std::unique_ptr<platform::FileReplacement> probe;
  // The probe is released on return.
  return platform::FileReplacement::Begin(env, name, &probe).ok();
}

platform::Status CopyAcross(platform::Env& env, const std::string& source,
                            const std::string& target) {
  std::unique_ptr<platform::File> in;
  platform::Status status = env.OpenFile(source, platform::OpenMode::kRead, &in);
  if (!status.ok()) return status;
  std::unique_ptr<platform::FileReplacement> out;
  status = platform::FileReplacement::Begin(env, target, &out);
  if (!status.ok()) return status;
  std::vector<char> buffer(kCopyChunk);
  uint64_t offset = 0;
  for (;;) {
    size_t got = 0;
    status = in->Read(offset, buffer.data(), buffer.size(), &got);
    if (!status.ok()) return status;
    // Zero bytes read marks the end of the file, so an empty source gives an empty target.
    if (got == 0) break;
    status = out->file()->Write(offset, buffer.data(), got);
    if (!status.ok()) return status;
    offset += got;
  }
  status = out->Commit();
  if (!status.ok()) return status;
  // The source is closed before it is deleted.
  in.reset();
  status = env.DeleteFile(source);
  if (!status.ok()) return status;
  // Syncs the source's directory so the deletion lasts.
  return env.SyncDirectory(platform::DirectoryPart(source));
}

}  // namespace

std::array<DataFileMove, 4> PlanDataFileMoves(const std::string& old_path,
                                              const std::string& new_path) {
  const std::string from = WithSeparator(old_path);
  const std::string to = WithSeparator(new_path);
  // The order here is the order the moves are made and reported in.
  return {{{from + "TARVOLA.DAT", to + "TARVOLIN.DAT"},
           {from + "TARVOLA.IX", to + "TARVOLIN.IX"},
           {from + "TARVOLA.DIA", to + "TARVOLIN.DIA"},
           {from + "TARVOLA.INI", to + "TARVOLIN.INI"}}};
}

std::string WhyDataFilesCannotMove(platform::Env& env, const std::array<DataFileMove, 4>& moves) {
  // All four sources are checked before any target, so a missing source is reported first.
  for (const DataFileMove& move : moves) {
    if (!env.FileExists(move.source)) return "One or more of the data files could not be found.";
  }
  for (const DataFileMove& move : moves) {
    const std::string dir = platform::DirectoryPart(move.target);
    // A target with no directory part skips this check.
    if (!dir.empty() && !env.DirectoryExists(dir)) {
      return "The directory " + dir + " could not be found.";
    }
    // A rename cannot put a file in the place of a directory of the same name.
    if (env.DirectoryExists(move.target) || !CanWriteBeside(env, move.target)) {
      return "The file " + move.target + " could not be replaced.";
    }
    // Taking a file out of a directory needs the same right to change it as creating a file there,
    // so the source side is probed too.
    if (!CanWriteBeside(env, move.source)) return "The file " + move.source + " could not be moved.";
  }
  return "";
}

platform::Status MoveDataFile(platform::Env& env, const std::string& source,
                              const std::string& target) {
  platform::Status status = env.RenameFile(source, target);
  // Only kErrNotSameDevice switches to copying; any other rename failure is returned as it is.
  if (status.code() == platform::kErrNotSameDevice) return CopyAcross(env, source, target);
  if (!status.ok()) return status;
  const std::string target_dir = platform::DirectoryPart(target);
  status = env.SyncDirectory(target_dir);
  if (!status.ok()) return status;
  const std::string source_dir = platform::DirectoryPart(source);
  // When both names share one directory, the one sync covers both entries.
  return source_dir == target_dir ? platform::Status::Ok() : env.SyncDirectory(source_dir);
}

}  // namespace upgrade
