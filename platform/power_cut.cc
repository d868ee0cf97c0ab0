// The undo log of FaultEnv's power-cut mode.
#include "platform/power_cut.h"

#include <algorithm>
#include <random>

namespace platform {
namespace {

// Truncation zeroes the tail of the block that holds the new end as a piece of this size.
constexpr uint64_t kBlock = 4096;

// The path is split at its last '/' or '\\'; "a/b\\c.dat" gives "a/b", and a bare name gives an
// empty string.
std::string Parent(const std::string& path) {
  size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

// size() > 1 keeps a lone "/" intact.
std::string WithoutTrailingSeparator(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

}  // namespace

// An identity is an index into files_, and a new path appends an entry. Indices stay valid because
// files_ only grows until Cut clears it.
PowerCutLog::FileIdentity PowerCutLog::Lookup(const std::string& path) {
  auto it = by_path_.find(path);
  if (it != by_path_.end()) return it->second;
  files_.push_back(TrackedFile{path, {}, {}});
  by_path_[path] = files_.size() - 1;
  return files_.size() - 1;
}

PowerCutLog::FileIdentity PowerCutLog::Track(const std::string& path) { return Lookup(path); }

// out is cut to the bytes actually read, so a short read gives a shorter vector. An empty file
// skips the read.
Status PowerCutLog::ReadWhole(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  std::unique_ptr<File> f;
  Status s = disk_->OpenFile(path, OpenMode::kRead, &f);
  uint64_t size = 0;
  if (s.ok()) s = f->Size(&size);
  if (!s.ok()) return s;
  out->resize(size);
  size_t got = 0;
  if (size > 0) s = f->Read(0, out->data(), out->size(), &got);
  out->resize(got);
  return s;
}

// kCreate empties an existing file before the write, so an empty vector leaves an empty file.
Status PowerCutLog::WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<File> f;
  Status s = disk_->OpenFile(path, OpenMode::kCreate, &f);
  if (s.ok() && !bytes.empty()) s = f->Write(0, bytes.data(), bytes.size());
  if (s.ok()) s = f->Close();
  return s;
}

// Saves the bytes that [offset, offset + n) covered, plus the old size. Bytes past the old end
// become zeros, so bytes.size() is n. For example, old size 5, offset 3, n 4: two bytes are read
// and two zeros added.
void PowerCutLog::BeforeWrite(FileIdentity id, File* file, uint64_t offset, size_t n) {
  Undo u;
  u.offset = offset;
  (void)file->Size(&u.old_size);
  if (offset < u.old_size) {
    u.bytes.resize(std::min<uint64_t>(n, u.old_size - offset));
    size_t got = 0;
    (void)file->Read(offset, u.bytes.data(), u.bytes.size(), &got);
    u.bytes.resize(got);
  }
  u.bytes.resize(n, 0);  // past the old end: nothing to restore there
  files_[id].undo.push_back(std::move(u));
}

// Shrinking logs two entries, the tail-block zeroing and then the size change, so a cut may keep
// either one. Old size 10000, new 5000: block_end = min(10000, 9096 / 4096 * 4096 = 8192), so the
// zero entry covers 5000..8191.
void PowerCutLog::BeforeTruncate(FileIdentity id, File* file, uint64_t size) {
  uint64_t old_size = 0;
  (void)file->Size(&old_size);
  std::vector<uint8_t> cut;
  if (size < old_size) {
    cut.resize(old_size - size);
    size_t got = 0;
    (void)file->Read(size, cut.data(), cut.size(), &got);
    // First the rest of the block holding the new end is zeroed, as a write of its own.
    const uint64_t block_end = std::min(old_size, (size + kBlock) / kBlock * kBlock);
    Undo zero;
    zero.offset = size;
    zero.old_size = old_size;
    zero.piece = kBlock;
    zero.bytes.assign(cut.begin(), cut.begin() + static_cast<ptrdiff_t>(block_end - size));
    files_[id].undo.push_back(std::move(zero));
    // Once the size change is undone, the zeroed range reads as zeros until the zero entry itself
    // is undone, as on a disk that kept the zeroing but not the truncation.
    std::fill(cut.begin(), cut.begin() + static_cast<ptrdiff_t>(block_end - size), 0);
  }
  Undo u;
  u.resize = true;
  u.old_size = old_size;
  u.new_size = size;
  u.bytes = std::move(cut);
  files_[id].undo.push_back(std::move(u));
}

void PowerCutLog::BeforeCreate(const std::string& path, bool existed) {
  if (existed) {
    // Emptying an existing file changes its content, not the directory.
    FileIdentity id = Lookup(path);
    Undo u;
    u.resize = true;
    (void)ReadWhole(path, &u.bytes);
    u.old_size = u.bytes.size();
    u.new_size = 0;
    files_[id].undo.push_back(std::move(u));
    return;
  }
  // Dropping the mapping gives a newly created name a fresh identity, apart from any deleted or
  // renamed file that used it.
  by_path_.erase(path);
  FileIdentity id = Lookup(path);
  dir_ops_.push_back(DirOp{DirOp::kCreate, path, "", id, std::nullopt});
}

void PowerCutLog::BeforeDelete(const std::string& path) {
  FileIdentity id = Lookup(path);
  (void)ReadWhole(path, &files_[id].content);
  files_[id].path.clear();
  by_path_.erase(path);
  dir_ops_.push_back(DirOp{DirOp::kDelete, path, "", id, std::nullopt});
}

void PowerCutLog::BeforeRename(const std::string& from, const std::string& to) {
  FileIdentity id = Lookup(from);
  std::optional<FileIdentity> replaced;
  if (disk_->FileExists(to)) {
    replaced = Lookup(to);
    (void)ReadWhole(to, &files_[*replaced].content);
    files_[*replaced].path.clear();
  }
  by_path_.erase(from);
  by_path_[to] = id;
  files_[id].path = to;
  dir_ops_.push_back(DirOp{DirOp::kRename, from, to, id, replaced});
}

void PowerCutLog::DirectorySynced(const std::string& dir) {
  const std::string d = WithoutTrailingSeparator(dir);
  // Operations on the synced directory are dropped, so Cut no longer undoes them.
  std::erase_if(dir_ops_, [&](const DirOp& op) {
    return Parent(op.path) == d || (op.kind == DirOp::kRename && Parent(op.to) == d);
  });
}

// Works on a full copy, taken from disk or from the detached content, and goes newest first. It
// takes decisions from the back of keep, so they line up with the order in which Cut made them.
Status PowerCutLog::UndoFileChanges(TrackedFile* f, const std::vector<bool>& keep) {
  if (f->undo.empty()) return Status::Ok();
  std::vector<uint8_t> c;
  if (!f->path.empty()) {
    Status s = ReadWhole(f->path, &c);
    if (!s.ok()) return s;
  } else {
    c = f->content;
  }
  size_t piece = keep.size();
  for (size_t i = f->undo.size(); i-- > 0;) {
    const Undo& u = f->undo[i];
    if (u.resize) {
      if (keep[--piece]) continue;
      if (u.new_size > u.old_size) {
        // A grow is undone only if the size is still the one it set, i.e. no later change that was
        // kept moved it.
        if (c.size() == u.new_size) c.resize(u.old_size);
        continue;
      }
      // The cut bytes come back where no later change that was kept has put others.
      const uint64_t from = u.new_size;
      const uint64_t now = c.size();
      if (now < u.old_size) c.resize(u.old_size, 0);
      // For example, a cut at 100 from an old size of 300, with the size now 150: bytes 150..299
      // return and 100..149 are left as they are.
      for (uint64_t at = std::max(from, now); at < u.old_size; ++at) c[at] = u.bytes[at - from];
      continue;
    }
    const uint64_t end = u.offset + u.bytes.size();
    // The length reverts only when it is still the one this write produced.
    const bool size_is_this_writes = c.size() == std::max(u.old_size, end);
    uint64_t kept_end = u.old_size;
    const uint64_t first = u.offset / u.piece;
    // last is exclusive: a write of 5000 bytes at 0 with 4096-byte pieces spans pieces 0 and 1.
    const uint64_t last = (end + u.piece - 1) / u.piece;
    // The pieces of this write were numbered in order; take them back to front.
    for (uint64_t sector = last; sector-- > first;) {
      const uint64_t a = std::max(u.offset, sector * u.piece);
      const uint64_t b = std::min(end, (sector + 1) * u.piece);
      if (keep[--piece]) {
        kept_end = std::max(kept_end, b);
        continue;
      }
      for (uint64_t at = a; at < b && at < c.size(); ++at) {
        // Below the old size the saved byte returns; beyond it a zero stands until the resize
        // below trims it.
        c[at] = at < u.old_size ? u.bytes[at - u.offset] : 0;
      }
    }
    // kept_end is the old size, or the end of the furthest piece that was kept.
    if (size_is_this_writes) c.resize(kept_end);
  }
  f->undo.clear();
  if (!f->path.empty()) return WriteWhole(f->path, c);
  f->content = std::move(c);
  return Status::Ok();
}

Status PowerCutLog::Cut(std::optional<uint32_t> keep_seed) {
  std::mt19937 rng(keep_seed.value_or(0));
  // Without a seed every decision is false, so every change is undone; a given seed always gives
  // the same decisions.
  auto keep = [&] { return keep_seed.has_value() && (rng() & 1) != 0; };
  Status result;
  for (TrackedFile& f : files_) {
    // One decision per sector of each write and per size change, in the order they were made.
    std::vector<bool> kept;
    for (const Undo& u : f.undo) {
      if (u.resize) {
        kept.push_back(keep());
        continue;
      }
      const uint64_t end = u.offset + u.bytes.size();
      for (uint64_t sector = u.offset / u.piece; sector < (end + u.piece - 1) / u.piece; ++sector) {
        kept.push_back(keep());
      }
    }
    Status s = UndoFileChanges(&f, kept);
    if (result.ok()) result = s;
  }
  // A random prefix of the directory operations survives; the rest are undone newest first.
  size_t kept_ops = keep_seed.has_value() ? rng() % (dir_ops_.size() + 1) : 0;
  for (size_t i = dir_ops_.size(); i-- > kept_ops;) {
    const DirOp& op = dir_ops_[i];
    Status s;
    switch (op.kind) {
      case DirOp::kCreate:
        // A create is undone only if the file is still there.
        if (disk_->FileExists(op.path)) s = disk_->DeleteFile(op.path);
        break;
      case DirOp::kDelete:
        s = WriteWhole(op.path, files_[op.file].content);
        break;
      case DirOp::kRename:
        // The file moves back, and any file it replaced is written again from its saved content.
        s = disk_->RenameFile(op.to, op.path);
        if (s.ok() && op.replaced) s = WriteWhole(op.to, files_[*op.replaced].content);
        break;
    }
    if (result.ok()) result = s;
  }
  // The log starts empty after each cut.
  files_.clear();
  by_path_.clear();
  dir_ops_.clear();
  return result;
}

}  // namespace platform
