// Helpers shared by the store's tests: a scratch directory and a small record layout with seven
// counted-string fields, one per index, shaped like the catalog's (key lengths 12 and 6 x 30).
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "catalog/isam/fileblock.h"
#include "platform/env.h"

namespace isam::test_support {

// Each instance makes its own directory under the system temp directory, named from two
// random_device draws, and removes it with everything in it when destroyed.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("tvisam" + std::to_string(rd()) +
                                                      std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // Errors during removal are ignored, so the destructor does not throw.
    std::filesystem::remove_all(path_, ec);
  }
  std::string path() const { return path_.string(); }
  // Builds a path inside the directory; the file need not exist.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// An Env whose File::Sync returns at once: the crash loops reopen files thousands of times and
// judge what was written, not what reached the platter (FaultEnv above it still counts each sync).
class NoSyncEnv : public platform::EnvWrapper {
 public:
  // Every file opened through it is wrapped, so Sync on each handle does nothing while all other
  // calls pass through.
  explicit NoSyncEnv(platform::Env* target) : EnvWrapper(target) {}
  platform::Status OpenFile(const std::string& p, platform::OpenMode m,
                            std::unique_ptr<platform::File>* f) override {
    std::unique_ptr<platform::File> inner;
    platform::Status s = EnvWrapper::OpenFile(p, m, &inner);
    if (s.ok()) *f = std::make_unique<NoSyncFile>(std::move(inner));
    return s;
  }

 private:
  class NoSyncFile : public platform::File {
   public:
    explicit NoSyncFile(std::unique_ptr<platform::File> f) : f_(std::move(f)) {}
    platform::Status Read(uint64_t o, void* b, size_t n, size_t* got) override {
      return f_->Read(o, b, n, got);
    }
    platform::Status Write(uint64_t o, const void* b, size_t n) override { return f_->Write(o, b, n); }
    platform::Status Size(uint64_t* s) override { return f_->Size(s); }
    platform::Status Truncate(uint64_t s) override { return f_->Truncate(s); }
    // Reports success without passing the call on.
    platform::Status Sync() override { return platform::Status::Ok(); }
    platform::Status Lock(uint64_t o, uint64_t l, platform::LockKind k) override {
      return f_->Lock(o, l, k);
    }
    platform::Status Unlock(uint64_t o, uint64_t l) override { return f_->Unlock(o, l); }
    platform::Status Identity(platform::FileIdentity* id) override { return f_->Identity(id); }
    platform::Status Close() override { return f_->Close(); }

   private:
    std::unique_ptr<platform::File> f_;
  };
};

// A host where every lock succeeds at once, as on a file system that does not enforce them: it
// cannot keep stations apart.
class NoLockEnv : public platform::EnvWrapper {
 public:
  // Wraps every opened file so that Lock and Unlock report success without reaching the host.
  explicit NoLockEnv(platform::Env* target) : EnvWrapper(target) {}
  platform::Status OpenFile(const std::string& p, platform::OpenMode m,
                            std::unique_ptr<platform::File>* f) override {
    std::unique_ptr<platform::File> inner;
    platform::Status s = EnvWrapper::OpenFile(p, m, &inner);
    if (s.ok()) *f = std::make_unique<NoLockFile>(std::move(inner));
    return s;
  }

 private:
  class NoLockFile : public platform::File {
   public:
    explicit NoLockFile(std::unique_ptr<platform::File> f) : f_(std::move(f)) {}
    platform::Status Read(uint64_t o, void* b, size_t n, size_t* got) override {
      return f_->Read(o, b, n, got);
    }
    platform::Status Write(uint64_t o, const void* b, size_t n) override { return f_->Write(o, b, n); }
    platform::Status Size(uint64_t* s) override { return f_->Size(s); }
    platform::Status Truncate(uint64_t s) override { return f_->Truncate(s); }
    platform::Status Sync() override { return f_->Sync(); }
    platform::Status Lock(uint64_t, uint64_t, platform::LockKind) override {
      return platform::Status::Ok();
    }
    platform::Status Unlock(uint64_t, uint64_t) override { return platform::Status::Ok(); }
    platform::Status Identity(platform::FileIdentity* id) override { return f_->Identity(id); }
    platform::Status Close() override { return f_->Close(); }

   private:
    std::unique_ptr<platform::File> f_;
  };
};

// Seven fields of 31 bytes starting at offset 4 end at byte 221, well inside 662 bytes.
inline constexpr int32_t kRecordLength = 662;
inline constexpr int kFields = 7;

// Index 1 takes 12-byte keys and indexes 2 to 7 take 30-byte keys, all allowing duplicates.
inline FileblockSpec TestSpec(int32_t record_length = kRecordLength) {
  FileblockSpec shape;
  shape.record_length = record_length;
  shape.indexes.push_back({12, true});
  for (int i = 0; i < 6; ++i) shape.indexes.push_back({30, true});
  return shape;
}

// Field k starts with its length byte: field 1 at byte 4, field 7 at byte 190. The first four
// bytes stay zero, so Restructure without a converter keeps these records.
inline size_t FieldOffset(int k) { return 4 + static_cast<size_t>(k - 1) * 31; }

// A record whose field k holds fields[k - 1] (at most 30 bytes).
inline Record MakeRecord(const std::vector<std::string>& fields, int32_t record_length = kRecordLength) {
  // Fields beyond the seventh are ignored. Unused fields and bytes stay zero, so a missing field
  // reads as empty.
  Record r(record_length, 0);
  for (size_t i = 0; i < fields.size() && i < kFields; ++i) {
    size_t at = FieldOffset(static_cast<int>(i) + 1);
    std::string f = fields[i].substr(0, 30);
    r[at] = static_cast<uint8_t>(f.size());
    std::copy(f.begin(), f.end(), r.begin() + at + 1);
  }
  return r;
}

inline std::string Field(const Record& r, int k) {
  size_t at = FieldOffset(k);
  // Takes as many bytes as the length byte gives, starting right after it.
  return std::string(r.begin() + at + 1, r.begin() + at + 1 + r[at]);
}

// Returns the whole field; Restructure cuts index 1's keys to 12 bytes.
inline std::string TestKey(const Record& r, int k) { return Field(r, k); }

inline OpenOptions TestOptions(bool save_mode = true) {
  OpenOptions o;
  o.save_mode = save_mode;
  // All other options keep their defaults.
  o.build_key = TestKey;
  return o;
}

}  // namespace isam::test_support
