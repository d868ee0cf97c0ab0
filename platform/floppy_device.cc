// Host diskette devices through POSIX calls and the Linux floppy driver's ioctls.
#include "platform/floppy_device.h"

#include <fcntl.h>
#include <linux/fd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

DeviceError DeviceErrorFromErrno(int err) {
  switch (err) {
    case 0: return DeviceError::kNone;
    case ENOMEDIUM: case ENXIO: case ENODEV: case ENOENT: return DeviceError::kNoMedium;
    case EROFS: case EACCES: case EPERM: return DeviceError::kWriteProtected;
    case EIO: case EILSEQ: case EBADMSG: return DeviceError::kIo;
    case ENOSPC: case EFBIG: return DeviceError::kBeyondEnd;
    case ENOTTY: case EOPNOTSUPP: case ENOSYS: return DeviceError::kNotSupported;
    default: return DeviceError::kOther;
  }
}

bool IsDevicePath(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0 && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode));
}

DeviceError FloppyDevice::Open(const std::string& host_path, bool writable,
                               std::unique_ptr<FloppyDevice>* device) {
  int fd = ::open(host_path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return DeviceErrorFromErrno(errno);
  device->reset(new FloppyDevice(fd));
  return DeviceError::kNone;
}

FloppyDevice::~FloppyDevice() { ::close(fd_); }

DeviceError FloppyDevice::ReadAt(uint64_t offset, void* buffer, size_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (n > 0) {
    ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(offset));
    if (r < 0) {
      if (errno == EINTR) continue;
      return DeviceErrorFromErrno(errno);
    }
    if (r == 0) return DeviceError::kBeyondEnd;
    p += r;
    n -= static_cast<size_t>(r);
    offset += static_cast<uint64_t>(r);
  }
  return DeviceError::kNone;
}

DeviceError FloppyDevice::WriteAt(uint64_t offset, const void* buffer, size_t n) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (n > 0) {
    ssize_t r = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
    if (r < 0) {
      if (errno == EINTR) continue;
      return DeviceErrorFromErrno(errno);
    }
    if (r == 0) return DeviceError::kBeyondEnd;
    p += r;
    n -= static_cast<size_t>(r);
    offset += static_cast<uint64_t>(r);
  }
  // Devices cache writes; the diskette must hold the track before the next one is sent.
  if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    return DeviceErrorFromErrno(errno);
  }
  return DeviceError::kNone;
}

DeviceError FloppyDevice::Size(uint64_t* size) {
  off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return DeviceErrorFromErrno(errno);
  *size = static_cast<uint64_t>(end);
  return DeviceError::kNone;
}

DeviceError FloppyDevice::GetGeometry(unsigned* sectors_per_track, unsigned* heads,
                                      unsigned* cylinders) {
  struct floppy_struct parameters = {};
  if (::ioctl(fd_, FDGETPRM, &parameters) != 0) return DeviceErrorFromErrno(errno);
  *sectors_per_track = parameters.sect;
  *heads = parameters.head;
  *cylinders = parameters.track;
  return DeviceError::kNone;
}

DeviceError FloppyDevice::SetFormatGeometry(const FloppyFormatGeometry& g) {
  struct floppy_struct parameters = {};
  parameters.size = g.total_sectors;
  parameters.sect = g.sectors_per_track;
  parameters.head = g.heads;
  parameters.track = g.cylinders;
  parameters.stretch = g.stretch;
  parameters.gap = static_cast<unsigned char>(g.gap);
  parameters.rate = static_cast<unsigned char>(g.rate);
  parameters.spec1 = static_cast<unsigned char>(g.spec1);
  parameters.fmt_gap = static_cast<unsigned char>(g.format_gap);
  if (::ioctl(fd_, FDSETPRM, &parameters) != 0) return DeviceErrorFromErrno(errno);
  return DeviceError::kNone;
}

DeviceError FloppyDevice::FormatTrack(unsigned cylinder, unsigned head) {
  if (::ioctl(fd_, FDFMTBEG, nullptr) != 0) return DeviceErrorFromErrno(errno);
  struct format_descr track = {};
  track.device = 0;
  track.head = head;
  track.track = cylinder;
  DeviceError result = DeviceError::kNone;
  if (::ioctl(fd_, FDFMTTRK, &track) != 0) result = DeviceErrorFromErrno(errno);
  if (::ioctl(fd_, FDFMTEND, nullptr) != 0 && result == DeviceError::kNone) {
    result = DeviceErrorFromErrno(errno);
  }
  return result;
}

}  // namespace platform
