// What a power cut takes away, for FaultEnv's power-cut mode: per file, what was written, cut or
// extended since its last Sync; per directory, the files created, renamed and deleted since its
// last SyncDirectory. Cut() puts the files back as the disk would keep them: without any of that,
// or (seeded) with a random part of it, as disks keep some of what they had not been asked to
// commit: whole 512-byte sectors of the writes, each on its own, a file's size changes each on
// their own, and the oldest of the directory changes, in their order (file systems commit
// directory changes in order). A file cut shorter is modelled as file systems do it: first the
// rest of the block holding its new end is zeroed, then the size changes, so a cut between the
// two leaves the old length with zeros after the new end.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"

namespace platform {

class PowerCutLog {
 public:
  explicit PowerCutLog(Env* disk) : disk_(disk) {}

  // A file, as the log follows it through renames and deletions.
  using FileIdentity = size_t;

  // The id of the file now at path (a new one when the log has not met it).
  FileIdentity Track(const std::string& path);
  // Before each change through file (the open file of id): what it overwrites is remembered.
  void BeforeWrite(FileIdentity id, File* file, uint64_t offset, size_t n);
  void BeforeTruncate(FileIdentity id, File* file, uint64_t size);
  // After file id was synced: its changes are safe.
  void Synced(FileIdentity id) { files_[id].undo.clear(); }

  // Directory changes, before they are made. BeforeCreate is told whether the name existed (an
  // existing file is then emptied, a change of its content).
  void BeforeCreate(const std::string& path, bool existed);
  void BeforeDelete(const std::string& path);
  void BeforeRename(const std::string& from, const std::string& to);
  // After dir was synced: its entries are safe.
  void DirectorySynced(const std::string& dir);

  // The power cut: undoes what was not synced (all of it when keep_seed is empty, else a random
  // part as described above) and forgets everything. The files must be closed.
  Status Cut(std::optional<uint32_t> keep_seed);

 private:
  struct Undo {
    bool resize = false;         // else a write
    uint64_t offset = 0;         // write: where it went
    uint64_t old_size = 0;       // the size before
    uint64_t new_size = 0;       // resize: the size after
    uint64_t piece = 512;        // write: what the disk keeps or loses as one (a sector)
    std::vector<uint8_t> bytes;  // write: what it overwrote; resize: the bytes it cut away
  };
  struct TrackedFile {
    std::string path;  // where it is now; "" when deleted or replaced
    std::vector<uint8_t> content;  // the content of a deleted or replaced file
    std::vector<Undo> undo;
  };
  struct DirOp {
    enum Kind { kCreate, kDelete, kRename } kind;
    std::string path;  // create, delete: the name; rename: the old name
    std::string to;    // rename: the new name
    FileIdentity file;
    std::optional<FileIdentity> replaced;  // rename over an existing file
  };

  FileIdentity Lookup(const std::string& path);
  Status ReadWhole(const std::string& path, std::vector<uint8_t>* out);
  Status WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes);
  Status UndoFileChanges(TrackedFile* f, const std::vector<bool>& keep);

  Env* disk_;
  std::vector<TrackedFile> files_;
  std::map<std::string, FileIdentity> by_path_;
  std::vector<DirOp> dir_ops_;
};

}  // namespace platform
