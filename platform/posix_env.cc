// The host's Env on POSIX (Linux): the only file that calls the operating system for files,
// directories, locks, clocks, sound and child processes.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/cp437.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/termination.h"

extern char** environ;

namespace platform {
namespace {

// The one place errno becomes a DOS error code.
Status ErrnoStatus(int err, const std::string& context) {
  int code;
  switch (err) {
    case ENOENT: code = kErrFileNotFound; break;
    case ENOTDIR: code = kErrPathNotFound; break;
    case EMFILE: case ENFILE: code = kErrTooManyOpenFiles; break;
    case EACCES: case EPERM: case EISDIR: case ELOOP: code = kErrAccessDenied; break;
    case EBADF: code = kErrInvalidHandle; break;
    case ENOMEM: code = kErrNotEnoughMemory; break;
    case EROFS: code = kErrWriteProtected; break;
    case EBUSY: code = kErrSharingViolation; break;
    case EAGAIN: case EDEADLK: code = kErrLockViolation; break;
    case EEXIST: case ENOTEMPTY: code = kErrFileExists; break;
    case EXDEV: code = kErrNotSameDevice; break;
    case ENOSPC: case EDQUOT: code = kErrDiskFull; break;
    case EINVAL: code = kErrInvalidParameter; break;
    case ENOMEDIUM: code = kErrDriveNotReady; break;
    case EIO: code = kErrGeneralFailure; break;
    default: code = kErrGeneralFailure; break;
  }
  return Status(code, context + ": " + std::strerror(err));
}

// A link in a directory that every user may write to is followed only when it belongs to us or to
// the directory's owner: anyone else may have planted it there to have our writes land on a file
// of their choosing (the rule the kernel applies to sticky directories, applied to all shared ones).
bool TrustedLink(const std::string& link, const struct stat& link_stat) {
  size_t slash = link.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : link.substr(0, slash + 1);
  struct stat dir_stat;
  if (::stat(dir.c_str(), &dir_stat) != 0) return false;
  if ((dir_stat.st_mode & S_IWOTH) == 0) return true;
  return link_stat.st_uid == ::geteuid() || link_stat.st_uid == dir_stat.st_uid;
}

DateTime FromTimeT(time_t t) {
  struct tm tm_local;
  localtime_r(&t, &tm_local);
  DateTime dt;
  dt.year = tm_local.tm_year + 1900;
  dt.month = tm_local.tm_mon + 1;
  dt.day = tm_local.tm_mday;
  dt.hour = tm_local.tm_hour;
  dt.minute = tm_local.tm_min;
  dt.second = tm_local.tm_sec;
  return dt;
}

time_t ToTimeT(const DateTime& dt) {
  struct tm tm_local = {};
  tm_local.tm_year = dt.year - 1900;
  tm_local.tm_mon = dt.month - 1;
  tm_local.tm_mday = dt.day;
  tm_local.tm_hour = dt.hour;
  tm_local.tm_min = dt.minute;
  tm_local.tm_sec = dt.second;
  tm_local.tm_isdst = -1;
  return mktime(&tm_local);
}

uint8_t AttributesOf(const std::string& name, const struct stat& st) {
  uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes |= kAttrDirectory;
  } else {
    attributes |= kAttrArchive;
  }
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.') attributes |= kAttrHidden;
  return attributes;
}

// The directory part of a host path as the host names it: "." for a bare name, "/" at the root.
std::string HostParent(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

std::string HostLeaf(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// A failed open as DOS reports it: a missing file in a missing directory is "path not found".
Status OpenErrorStatus(int err, const std::string& host) {
  struct stat st;
  if (err == ENOENT && ::stat(HostParent(host).c_str(), &st) != 0) {
    return Status(kErrPathNotFound, host + ": " + std::strerror(err));
  }
  return ErrnoStatus(err, host);
}

// The key a name is found under ignoring case: its upper-cased code page 437 form. A name with
// no code page 437 form has none ("" is returned): it is found only by its exact spelling.
std::string CaseKey(const std::string& utf8) {
  std::string cp437;
  if (!Utf8ToCp437(utf8, &cp437)) return std::string();
  return UpCase(cp437);
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status Read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
      ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return ErrnoStatus(errno, path_);
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return Status::Ok();
  }

  Status Write(uint64_t offset, const void* buf, size_t n) override {
    size_t done = 0;
    const auto* p = static_cast<const char*>(buf);
    while (done < n) {
      ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus(errno, path_);
      }
      if (r == 0) return ErrnoStatus(ENOSPC, path_);
      done += static_cast<size_t>(r);
    }
    return Status::Ok();
  }

  Status Size(uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus(errno, path_);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status Truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return ErrnoStatus(errno, path_);
    return Status::Ok();
  }

  Status Sync() override {
    if (::fsync(fd_) != 0) return ErrnoStatus(errno, path_);
    return Status::Ok();
  }

  // Open-file-description locks: they belong to this open, so two opens of one file in the same
  // process conflict exactly as two stations on a network do.
  Status Lock(uint64_t offset, uint64_t length, LockKind kind) override {
    struct flock fl = {};
    fl.l_type = kind == LockKind::kExclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) return ErrnoStatus(errno, path_);
    return Status::Ok();
  }

  Status Unlock(uint64_t offset, uint64_t length) override {
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) return ErrnoStatus(errno, path_);
    return Status::Ok();
  }

  Status Identity(FileIdentity* id) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus(errno, path_);
    *id = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return Status::Ok();
  }

  Status Close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return ErrnoStatus(errno, path_);
    return Status::Ok();
  }

 private:
  int fd_;
  std::string path_;
};

// One directory's state as stat reports it; a listing is current while its directory's stamp
// is unchanged. The size is part of it because a directory's modification time only moves in
// clock ticks.
struct DirectoryStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};

  bool operator==(const DirectoryStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

bool StampOf(const std::string& host_dir, DirectoryStamp* stamp) {
  struct stat st;
  if (::stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  stamp->device = st.st_dev;
  stamp->inode = st.st_ino;
  stamp->size = st.st_size;
  stamp->modified = st.st_mtim;
  return true;
}

// A name this program is about to add to or remove from a directory (see DirectoryListings).
struct DirectoryChange {
  std::string directory;  // empty: nothing to follow
  std::string name;
  bool added = false;
  bool listing_current = false;
};

// The listings the case-insensitive lookup has read, one per directory, kept for the run. A
// listing is read once and then followed through this program's own creates, renames and
// deletions, so a run that makes thousands of files in one directory reads it once, not once per
// file. Any other change to the directory changes its stamp and the listing is read again; a
// change by another program within the same clock tick as one of ours can go unseen until the
// directory changes again, the same window a lookup followed by a create always has.
class DirectoryListings {
 public:
  // The entry of host_dir equal to part ignoring case (first in directory order); "" when none.
  std::string Find(const std::string& host_dir, const std::string& part) {
    const std::string key = CaseKey(part);
    if (key.empty()) return std::string();
    std::lock_guard<std::mutex> lock(mutex_);
    Listing* listing = Current(host_dir);
    if (listing == nullptr) return std::string();
    auto it = listing->names.find(key);
    return it == listing->names.end() ? std::string() : it->second.front();
  }

  // Called before a change that adds (or removes) the last component of host_path; an empty
  // host_path changes nothing. A second change of one step (a rename) passes the first as
  // sibling: in the same directory, the directory is looked at once for both.
  DirectoryChange Before(const std::string& host_path, bool added,
                         const DirectoryChange* sibling = nullptr) {
    DirectoryChange change;
    if (host_path.empty()) return change;
    change.directory = HostParent(host_path);
    change.name = HostLeaf(host_path);
    change.added = added;
    if (sibling != nullptr && sibling->directory == change.directory) {
      change.listing_current = sibling->listing_current;
      return change;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = listings_.find(change.directory);
    if (it == listings_.end()) return change;
    DirectoryStamp now;
    change.listing_current = StampOf(change.directory, &now) && now == it->second.stamp;
    return change;
  }

  // Called after the change succeeded: the listing follows it when it was current before, and is
  // dropped otherwise. A sibling (see Before) has had its After first.
  void After(DirectoryChange* change, const DirectoryChange* sibling = nullptr) {
    if (change->directory.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = listings_.find(change->directory);
    if (it == listings_.end()) return;
    // A listing the sibling's After kept in the same directory carries the stamp of now.
    const bool stamped = sibling != nullptr && sibling->directory == change->directory;
    if (!change->listing_current ||
        (!stamped && !StampOf(change->directory, &it->second.stamp))) {
      listings_.erase(it);
      return;
    }
    const std::string key = CaseKey(change->name);
    if (key.empty()) return;
    std::vector<std::string>& names = it->second.names[key];
    auto found = std::find(names.begin(), names.end(), change->name);
    if (change->added && found == names.end()) names.push_back(change->name);
    if (!change->added && found != names.end()) names.erase(found);
    if (names.empty()) it->second.names.erase(key);
  }

 private:
  struct Listing {
    DirectoryStamp stamp;
    // Case key -> the entries with that key, in directory order.
    std::unordered_map<std::string, std::vector<std::string>> names;
  };
  // Directories whose listings are kept at once; more start the set afresh.
  static constexpr size_t kMaxListings = 16;

  // The current listing of host_dir, read when there is none or the directory changed.
  Listing* Current(const std::string& host_dir) {
    DirectoryStamp before;
    if (!StampOf(host_dir, &before)) return nullptr;
    auto it = listings_.find(host_dir);
    if (it != listings_.end() && it->second.stamp == before) return &it->second;
    Listing listing;
    listing.stamp = before;
    DIR* d = ::opendir(host_dir.c_str());
    if (d == nullptr) return nullptr;
    while (struct dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string key = CaseKey(name);
      if (!key.empty()) listing.names[key].push_back(name);
    }
    ::closedir(d);
    // A directory that changed while it was read is read again next time.
    DirectoryStamp after;
    if (!StampOf(host_dir, &after) || !(after == before)) listing.stamp = {};
    if (it == listings_.end() && listings_.size() >= kMaxListings) listings_.clear();
    return &(listings_[host_dir] = std::move(listing));
  }

  std::mutex mutex_;
  std::unordered_map<std::string, Listing> listings_;
};

// The first number after the line start label in a text file of the host's (an empty label: the
// file's first number); false when there is none.
bool ReadNumberAfter(const std::string& path, const char* label, uint64_t* value) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  char line[256];
  bool found = false;
  const size_t n = std::strlen(label);
  while (!found && std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, label, n) != 0) continue;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(line + n, &end, 10);
    found = end != line + n && errno == 0;
    if (found) *value = v;
    if (n == 0) break;
  }
  std::fclose(f);
  return found;
}

class PosixEnv : public Env {
 public:
  // Turns a program path into the host path: "/" separators, UTF-8, and each existing component
  // matched case-insensitively when the exact name is absent.
  std::string HostPath(const std::string& path) override {
    std::string p = Cp437PathToHost(NormalizeSeparators(path));
    if (p.empty()) return p;
    std::string out = p[0] == '/' ? "/" : "";
    size_t i = p[0] == '/' ? 1 : 0;
    bool resolving = true;
    while (i <= p.size()) {
      size_t j = p.find('/', i);
      if (j == std::string::npos) j = p.size();
      std::string part = p.substr(i, j - i);
      if (!part.empty()) {
        if (resolving && part != "." && part != "..") {
          std::string found = FindComponent(out, part);
          if (found.empty()) {
            resolving = false;
            found = part;
          }
          part = found;
        }
        out += part;
      }
      if (j < p.size()) {
        if (!out.empty() && out.back() != '/') out += '/';
      }
      i = j + 1;
    }
    return out;
  }

  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
      case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    std::string host = HostPath(path);
    const bool creates = mode == OpenMode::kCreate || mode == OpenMode::kCreateNew;
    DirectoryChange change = listings_.Before(creates ? host : std::string(), true);
    int fd = ::open(host.c_str(), flags, 0666);
    if (fd < 0) return OpenErrorStatus(errno, host);
    listings_.After(&change);
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return ErrnoStatus(EISDIR, host);
    }
    *file = std::make_unique<PosixFile>(fd, host);
    return Status::Ok();
  }

  bool FileExists(const std::string& path) override {
    uint8_t attributes;
    if (!GetAttributes(path, &attributes).ok()) return false;
    return (attributes & (kAttrDirectory | kAttrVolumeLabel)) == 0;
  }

  bool DirectoryExists(const std::string& path) override {
    struct stat st;
    return ::stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  Status GetAttributes(const std::string& path, uint8_t* attributes) override {
    std::string host = HostPath(path);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return ErrnoStatus(errno, host);
    *attributes = AttributesOf(FileNamePart(host), st);
    return Status::Ok();
  }

  Status SetAttributes(const std::string& path, uint8_t attributes) override {
    std::string host = HostPath(path);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return ErrnoStatus(errno, host);
    mode_t mode = st.st_mode & 07777;
    if (attributes & kAttrReadOnly) {
      mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
      mode |= S_IWUSR;
    }
    if (::chmod(host.c_str(), mode) != 0) return ErrnoStatus(errno, host);
    return Status::Ok();
  }

  Status GetFileSize(const std::string& path, uint64_t* size) override {
    std::string host = HostPath(path);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return ErrnoStatus(errno, host);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status GetFileTime(const std::string& path, DateTime* modified) override {
    std::string host = HostPath(path);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return ErrnoStatus(errno, host);
    *modified = FromTimeT(st.st_mtime);
    return Status::Ok();
  }

  Status SetFileTime(const std::string& path, const DateTime& modified) override {
    std::string host = HostPath(path);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = ToTimeT(modified);
    times[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) return ErrnoStatus(errno, host);
    return Status::Ok();
  }

  Status DeleteFile(const std::string& path) override {
    std::string host = HostPath(path);
    DirectoryChange change = listings_.Before(host, false);
    if (::unlink(host.c_str()) != 0) return ErrnoStatus(errno, host);
    listings_.After(&change);
    return Status::Ok();
  }

  Status RenameFile(const std::string& from, const std::string& to) override {
    std::string host_from = HostPath(from);
    std::string host_to = HostPath(to);
    DirectoryChange removed = listings_.Before(host_from, false);
    DirectoryChange added = listings_.Before(host_to, true, &removed);
    if (::rename(host_from.c_str(), host_to.c_str()) != 0) return ErrnoStatus(errno, host_from);
    listings_.After(&removed);
    listings_.After(&added, &removed);
    return Status::Ok();
  }

  Status GetFileIdentity(const std::string& path, bool follow_links, FileIdentity* id) override {
    std::string host = HostPath(path);
    struct stat st;
    const int rc = follow_links ? ::stat(host.c_str(), &st) : ::lstat(host.c_str(), &st);
    if (rc != 0) return ErrnoStatus(errno, host);
    id->device = static_cast<uint64_t>(st.st_dev);
    id->inode = static_cast<uint64_t>(st.st_ino);
    return Status::Ok();
  }

  Status SyncDirectory(const std::string& dir) override {
    std::string host = HostPath(dir.empty() ? std::string(".") : dir);
    int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(errno, host);
    // Some file systems cannot sync a directory and say EINVAL: their entries need no sync.
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL) return ErrnoStatus(err, host);
    return Status::Ok();
  }

  Status ResolveSymbolicLink(const std::string& path, std::string* resolved) override {
    std::string host = HostPath(path);
    bool followed = false;
    for (int hops = 0;; ++hops) {
      struct stat st;
      if (::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
      if (hops == 40) return ErrnoStatus(ELOOP, host);
      if (!TrustedLink(host, st)) break;
      char buf[PATH_MAX];
      ssize_t n = ::readlink(host.c_str(), buf, sizeof buf - 1);
      if (n < 0) return ErrnoStatus(errno, host);
      std::string next(buf, static_cast<size_t>(n));
      if (next.empty() || next[0] != '/') {
        size_t slash = host.rfind('/');
        next = (slash == std::string::npos ? std::string() : host.substr(0, slash + 1)) + next;
      }
      host = next;
      followed = true;
    }
    if (!followed) {
      *resolved = path;
      return Status::Ok();
    }
    if (!Utf8ToCp437(host, resolved)) {
      return Status(kErrPathNotFound, host + ": the link leads to a name the program cannot spell");
    }
    return Status::Ok();
  }

  Status CopyPermissions(const std::string& from, const std::string& to) override {
    std::string host_from = HostPath(from);
    std::string host_to = HostPath(to);
    struct stat st;
    if (::stat(host_from.c_str(), &st) != 0) {
      if (errno == ENOENT) return Status::Ok();
      return ErrnoStatus(errno, host_from);
    }
    if (!S_ISREG(st.st_mode)) return Status::Ok();
    if (::chmod(host_to.c_str(), st.st_mode & 07777) != 0) return ErrnoStatus(errno, host_to);
    return Status::Ok();
  }

  Status ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) override {
    std::string host = HostPath(dir.empty() ? std::string(".") : dir);
    DIR* d = ::opendir(host.c_str());
    if (d == nullptr) return ErrnoStatus(errno, host);
    entries->clear();
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      std::string full = AddTrailingSeparator(host) + name;
      if (::stat(full.c_str(), &st) != 0) continue;
      DirEntry entry;
      entry.name = HostPathToCp437(name);
      entry.attributes = AttributesOf(name, st);
      entry.size = static_cast<uint64_t>(st.st_size);
      entry.modified = FromTimeT(st.st_mtime);
      entries->push_back(std::move(entry));
    }
    ::closedir(d);
    return Status::Ok();
  }

  Status CreateDirectory(const std::string& path) override {
    std::string host = HostPath(path);
    DirectoryChange change = listings_.Before(host, true);
    if (::mkdir(host.c_str(), 0777) != 0) return ErrnoStatus(errno, host);
    listings_.After(&change);
    return Status::Ok();
  }

  Status FreeSpace(const std::string& path, uint64_t* bytes) override {
    std::string host = HostPath(path.empty() ? std::string(".") : path);
    struct statvfs sv;
    if (::statvfs(host.c_str(), &sv) != 0) return ErrnoStatus(errno, host);
    *bytes = static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
    return Status::Ok();
  }

  Status AvailableMemory(uint64_t* bytes) override {
    uint64_t kb = 0;
    if (!ReadNumberAfter("/proc/meminfo", "MemAvailable:", &kb)) {
      return Status(kErrInvalidParameter, "available memory unknown");
    }
    uint64_t available = kb * 1024;
    // Pages of the whole address space and of the data segment, as the limits count them.
    uint64_t size_pages = 0;
    uint64_t data_pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
      uint64_t resident = 0, shared = 0, text = 0, lib = 0;
      if (std::fscanf(statm, "%" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64,
                      &size_pages, &resident, &shared, &text, &lib, &data_pages) != 6) {
        size_pages = data_pages = 0;
      }
      std::fclose(statm);
    }
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const auto within = [&available](uint64_t limit, uint64_t used) {
      available = std::min(available, limit > used ? limit - used : 0);
    };
    struct rlimit rl;
    if (::getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
      within(rl.rlim_cur, size_pages * page);
    }
    if (::getrlimit(RLIMIT_DATA, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
      within(rl.rlim_cur, data_pages * page);
    }
    // The control group's limit ("max" when there is none), less what the group uses.
    std::string group;
    FILE* cgroup = std::fopen("/proc/self/cgroup", "r");
    if (cgroup != nullptr) {
      char line[4096];
      while (std::fgets(line, sizeof line, cgroup) != nullptr) {
        if (std::strncmp(line, "0::", 3) == 0) {
          group = line + 3;
          while (!group.empty() && (group.back() == '\n' || group.back() == '/')) group.pop_back();
        }
      }
      std::fclose(cgroup);
    }
    uint64_t limit = 0;
    uint64_t current = 0;
    const std::string dir = "/sys/fs/cgroup" + group + "/";
    if (ReadNumberAfter(dir + "memory.max", "", &limit) &&
        ReadNumberAfter(dir + "memory.current", "", &current)) {
      within(limit, current);
    }
    *bytes = available;
    return Status::Ok();
  }

  std::string GetEnvironment(const std::string& name) override {
    const char* value = ::getenv(name.c_str());
    return value == nullptr ? std::string() : HostPathToCp437(value);
  }

  std::string GetCurrentDirectory() override {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return "/";
    return HostPathToCp437(buf);
  }

  Status SetCurrentDirectory(const std::string& path) override {
    std::string host = HostPath(path);
    if (::chdir(host.c_str()) != 0) return ErrnoStatus(errno, host);
    return Status::Ok();
  }

  bool StandardOutputIsTerminal() override { return ::isatty(STDOUT_FILENO) == 1; }

  std::string ExecutablePath() override {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    return HostPathToCp437(std::string(buf, static_cast<size_t>(n)));
  }

  DateTime Now() override {
    auto now = std::chrono::system_clock::now();
    time_t t = std::chrono::system_clock::to_time_t(now);
    DateTime dt = FromTimeT(t);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    dt.hundredths = static_cast<int>((ms % 1000) / 10);
    return dt;
  }

  uint64_t NowMillis() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }

  void SleepMillis(uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  // A terminal cannot play a pitch: ring its bell and keep the tone's length.
  void Tone(uint32_t /*hertz*/, uint32_t ms) override {
    int fd = ::open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
      ssize_t ignored = ::write(fd, "\a", 1);
      (void)ignored;
      ::close(fd);
    }
    SleepMillis(ms);
  }

  int RunProcess(const std::string& program, const std::vector<std::string>& argv,
                 int* exit_status) override {
    std::string host = HostPath(program);
    std::vector<std::string> host_args;
    host_args.reserve(argv.size());
    for (const std::string& a : argv) host_args.push_back(Cp437PathToHost(a));
    std::vector<char*> args;
    for (std::string& a : host_args) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid;
    int err = ::posix_spawn(&pid, host.c_str(), nullptr, nullptr, args.data(), environ);
    if (err != 0) {
      switch (err) {
        case ENOENT: case ENOTDIR: return kErrFileNotFound;
        case EACCES: case EPERM: return kErrAccessDenied;
        case ENOMEM: case E2BIG: return kErrNotEnoughMemory;
        case ENOEXEC: return 11;  // bad program file
        default: return kErrGeneralFailure;
      }
    }
    // A request to end the program is passed on to the child, which then stops as it would on
    // Escape and cleans up after itself; the wait goes on until it has.
    int wstatus = 0;
    bool forwarded = false;
    for (;;) {
      if (int sig = TerminationRequested(); sig != 0 && !forwarded) {
        ::kill(pid, sig);
        forwarded = true;
      }
      if (::waitpid(pid, &wstatus, 0) >= 0) break;
      if (errno != EINTR) return kErrGeneralFailure;
    }
    if (WIFEXITED(wstatus)) {
      *exit_status = WEXITSTATUS(wstatus);
    } else {
      *exit_status = 128 + (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
    }
    return 0;
  }

 private:
  // The name of the entry of dir that matches part: part itself when it exists, else the first
  // entry equal to it ignoring case; "" when none. The exact probe costs one lstat; the search
  // ignoring case uses the directory's kept listing, so its cost does not grow with the number of
  // entries.
  std::string FindComponent(const std::string& dir, const std::string& part) {
    std::string candidate = AddTrailingSeparator(dir) + part;
    if (dir.empty()) candidate = part;
    struct stat st;
    if (::lstat(candidate.c_str(), &st) == 0) return part;
    // Listings are kept under the directory's name as HostParent gives it.
    std::string base = dir.empty() ? std::string(".") : dir;
    if (base.size() > 1 && base.back() == '/') base.pop_back();
    return listings_.Find(base, part);
  }

  DirectoryListings listings_;
};
}  // namespace

Env* Env::Default() {
  static PosixEnv* env = new PosixEnv;
  return env;
}

}  // namespace platform
