// The one door between the program and the host.
//
// Every file, directory, lock, clock, sleep, sound and child-process call of both programs goes
// through an Env, so that tests can swap in a double that fails chosen calls (fault_env.h) and run
// every pause at full speed. Only posix_env.cc talks to the operating system.
//
// Paths handed to an Env are the program's own: code page 437 bytes, "/" or "\" as separators.
// The POSIX Env turns them into host paths at the edge: separators to "/", characters to UTF-8, and
// each existing component found case-insensitively (an exact match first), so a name typed in upper
// case finds the file whatever case it has on disk. Components that do not exist yet are created as
// given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

// DOS file attribute bits, as the program reports and tests them.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolumeLabel = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// A local date and time as DOS keeps it.
struct DateTime {
  int year = 1980;   // full year
  int month = 1;     // 1-12
  int day = 1;       // 1-31
  int hour = 0;      // 0-23
  int minute = 0;    // 0-59
  int second = 0;    // 0-59
  int hundredths = 0;
  bool operator==(const DateTime&) const = default;
};

enum class OpenMode {
  kRead,        // existing file, read only
  kReadWrite,   // existing file, read and write
  kCreate,      // create or truncate to zero, read and write; a symbolic link at the name is
                // refused (kErrAccessDenied), never written through
  kCreateNew,   // create; fails with kErrFileExists when the name exists (a link included)
};

enum class LockKind { kShared, kExclusive };

// Which file an open file or a name reaches: two are one file when device and inode agree.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// An open file. Reads and writes are positional; the object closes the file when destroyed.
class File {
 public:
  virtual ~File() = default;

  // Reads up to n bytes at offset into buf; *got is the count read (short only at end of file).
  virtual Status Read(uint64_t offset, void* buf, size_t n, size_t* got) = 0;
  // Writes n bytes at offset, extending the file as needed; a short write is an error
  // (kErrDiskFull when the device is full).
  virtual Status Write(uint64_t offset, const void* buf, size_t n) = 0;
  virtual Status Size(uint64_t* size) = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Commits written data to the device (fsync): after it returns OK the data survives a crash.
  virtual Status Sync() = 0;
  // Byte-range locks, never waiting: kErrLockViolation when another open of the file (in this
  // process or another) holds a conflicting lock. Locks belong to this open, not to the process.
  virtual Status Lock(uint64_t offset, uint64_t length, LockKind kind) = 0;
  virtual Status Unlock(uint64_t offset, uint64_t length) = 0;
  // The file this open reaches, also after its name was renamed or deleted.
  virtual Status Identity(FileIdentity*) {
    return Status(kErrInvalidParameter, "file identity not available");
  }
  // Closes now and reports a failed close (the destructor closes silently).
  virtual Status Close() = 0;
};

struct DirEntry {
  std::string name;    // the entry's name, code page 437
  uint8_t attributes;  // DOS attribute bits
  uint64_t size;
  DateTime modified;
};

class Env {
 public:
  virtual ~Env() = default;

  // The host's Env; lives for the whole process.
  static Env* Default();

  // --- files -------------------------------------------------------------------------------------
  virtual Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  // The file-exists test: the name's attributes can be read and mark neither a directory nor a
  // volume label.
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
  virtual Status GetAttributes(const std::string& path, uint8_t* attributes) = 0;
  // Sets the read-only bit (the only one a POSIX host keeps); other bits are ignored.
  virtual Status SetAttributes(const std::string& path, uint8_t attributes) = 0;
  virtual Status GetFileSize(const std::string& path, uint64_t* size) = 0;
  virtual Status GetFileTime(const std::string& path, DateTime* modified) = 0;
  virtual Status SetFileTime(const std::string& path, const DateTime& modified) = 0;
  virtual Status DeleteFile(const std::string& path) = 0;
  // Renames, replacing an existing target atomically.
  virtual Status RenameFile(const std::string& from, const std::string& to) = 0;
  // The identity of what path names: with follow_links, of the file a symbolic link at path leads
  // to; without, of the link itself.
  virtual Status GetFileIdentity(const std::string& path, bool follow_links, FileIdentity* id) = 0;
  // Commits a directory's entries (files created, renamed or deleted in it) to the device: after it
  // returns OK they survive a crash. An empty dir is the current directory.
  virtual Status SyncDirectory(const std::string& dir) = 0;
  // The file a symbolic link at path leads to, through a chain of links; path itself when it is no
  // link or does not exist. A link whose end does not exist gives the path it names. A link that
  // another user left in a directory every user may write to is not followed: it is the end.
  virtual Status ResolveSymbolicLink(const std::string& path, std::string* resolved) = 0;
  // Gives the file at to the permission bits of the file at from; a from that is missing or is no
  // ordinary file changes nothing.
  virtual Status CopyPermissions(const std::string& from, const std::string& to) = 0;
  // The entries of a directory ("." and ".." left out), in no particular order.
  virtual Status ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) = 0;
  virtual Status CreateDirectory(const std::string& path) = 0;
  // Bytes free for an ordinary user on the device holding path.
  virtual Status FreeSpace(const std::string& path, uint64_t* bytes) = 0;
  // The largest amount of memory the process could still take: what the host has available, less
  // than any limit set on the process's address space, its data or its control group, each less
  // what it already uses. kErrInvalidParameter when the host cannot say.
  virtual Status AvailableMemory(uint64_t* bytes) {
    (void)bytes;
    return Status(kErrInvalidParameter, "available memory unknown");
  }
  // The host path a program path resolves to (separators, case, UTF-8), for messages and for
  // handing to other programs.
  virtual std::string HostPath(const std::string& path) = 0;

  // --- process state -----------------------------------------------------------------------------
  // The value of an environment variable; empty when unset.
  virtual std::string GetEnvironment(const std::string& name) = 0;
  // The current directory, ending without a separator except at the root.
  virtual std::string GetCurrentDirectory() = 0;
  virtual Status SetCurrentDirectory(const std::string& path) = 0;
  // Full path of the running program, "" when unknown.
  virtual std::string ExecutablePath() = 0;
  // True when the process's standard output is a terminal (not a pipe or a file), so a program
  // run from a script can leave the screen alone.
  virtual bool StandardOutputIsTerminal() { return false; }

  // --- clock, pauses and sound -------------------------------------------------------------------
  virtual DateTime Now() = 0;
  // Milliseconds on a monotonic clock.
  virtual uint64_t NowMillis() = 0;
  virtual void SleepMillis(uint32_t ms) = 0;
  // Sounds a tone of the given frequency for ms milliseconds, or the closest the host can do (a
  // terminal bell followed by the same pause).
  virtual void Tone(uint32_t hertz, uint32_t ms) = 0;

  // --- child processes ---------------------------------------------------------------------------
  // Starts program with argv (argv[0] included) directly, never through a shell, and waits for it.
  // Returns 0 when the child ran and ended, with its exit status in *exit_status, else the DOS
  // error of the start (2 not found, 5 not executable, 8 no memory).
  virtual int RunProcess(const std::string& program, const std::vector<std::string>& argv,
                         int* exit_status) = 0;
};

// Forwards every call to another Env; a test double derives from it and overrides what it needs.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  Status OpenFile(const std::string& p, OpenMode m, std::unique_ptr<File>* f) override {
    return target_->OpenFile(p, m, f);
  }
  bool FileExists(const std::string& p) override { return target_->FileExists(p); }
  bool DirectoryExists(const std::string& p) override { return target_->DirectoryExists(p); }
  Status GetAttributes(const std::string& p, uint8_t* a) override {
    return target_->GetAttributes(p, a);
  }
  Status SetAttributes(const std::string& p, uint8_t a) override {
    return target_->SetAttributes(p, a);
  }
  Status GetFileSize(const std::string& p, uint64_t* s) override {
    return target_->GetFileSize(p, s);
  }
  Status GetFileTime(const std::string& p, DateTime* t) override {
    return target_->GetFileTime(p, t);
  }
  Status SetFileTime(const std::string& p, const DateTime& t) override {
    return target_->SetFileTime(p, t);
  }
  Status DeleteFile(const std::string& p) override { return target_->DeleteFile(p); }
  Status RenameFile(const std::string& f, const std::string& t) override {
    return target_->RenameFile(f, t);
  }
  Status GetFileIdentity(const std::string& p, bool follow, FileIdentity* id) override {
    return target_->GetFileIdentity(p, follow, id);
  }
  Status SyncDirectory(const std::string& d) override { return target_->SyncDirectory(d); }
  Status ResolveSymbolicLink(const std::string& p, std::string* r) override {
    return target_->ResolveSymbolicLink(p, r);
  }
  Status CopyPermissions(const std::string& f, const std::string& t) override {
    return target_->CopyPermissions(f, t);
  }
  Status ListDirectory(const std::string& d, std::vector<DirEntry>* e) override {
    return target_->ListDirectory(d, e);
  }
  Status CreateDirectory(const std::string& p) override { return target_->CreateDirectory(p); }
  Status FreeSpace(const std::string& p, uint64_t* b) override { return target_->FreeSpace(p, b); }
  Status AvailableMemory(uint64_t* b) override { return target_->AvailableMemory(b); }
  std::string HostPath(const std::string& p) override { return target_->HostPath(p); }
  std::string GetEnvironment(const std::string& n) override { return target_->GetEnvironment(n); }
  std::string GetCurrentDirectory() override { return target_->GetCurrentDirectory(); }
  Status SetCurrentDirectory(const std::string& p) override {
    return target_->SetCurrentDirectory(p);
  }
  std::string ExecutablePath() override { return target_->ExecutablePath(); }
  bool StandardOutputIsTerminal() override { return target_->StandardOutputIsTerminal(); }
  DateTime Now() override { return target_->Now(); }
  uint64_t NowMillis() override { return target_->NowMillis(); }
  void SleepMillis(uint32_t ms) override { target_->SleepMillis(ms); }
  void Tone(uint32_t hz, uint32_t ms) override { target_->Tone(hz, ms); }
  int RunProcess(const std::string& p, const std::vector<std::string>& argv,
                 int* exit_status) override {
    return target_->RunProcess(p, argv, exit_status);
  }

 private:
  Env* target_;
};

}  // namespace platform
