// Host diskette devices through POSIX calls, the Linux floppy driver's ioctls and SG_IO.
#include "platform/floppy_device.h"

#include <fcntl.h>
#include <linux/fd.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// O_DIRECT transfers go through a bounce buffer aligned to this value and sized in multiples of
// it: a request of 9216 bytes (18 sectors of 512) gets a 12288-byte buffer.
constexpr size_t kAlignment = 4096;
constexpr unsigned kScsiTimeoutMs = 60000;  // formatting one track of a slow drive included
constexpr unsigned kDriverSense = 0x08;  // SG_IO driver status: sense data were gathered

// The class of an ioctl's failure: a device without the call answers ENOTTY or EINVAL.
DeviceError IoctlError(int err) {
  // Unlike DeviceErrorFromErrno, which maps EINVAL to kOther, this maps EINVAL to kNotSupported.
  if (err == ENOTTY || err == EINVAL) return DeviceError::kNotSupported;
  return DeviceErrorFromErrno(err);
}

// Retries only an open interrupted by a signal (EINTR); any other failure returns -1 with errno as
// open left it, which the caller then inspects.
int OpenWithRetry(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

DeviceError DeviceErrorFromErrno(int err) {
  // Every errno not listed maps to kOther, and 0 maps to kNone.
  switch (err) {
    case 0: return DeviceError::kNone;
    case ENOMEDIUM: case ENXIO: case ENODEV: case ENOENT: return DeviceError::kNoMedium;
    case EROFS: return DeviceError::kWriteProtected;
    case EACCES: case EPERM: return DeviceError::kNoPermission;
    case EIO: case EILSEQ: case EBADMSG: case ENODATA: case EREMOTEIO: case ETIMEDOUT:
      return DeviceError::kIo;
    case ENOSPC: case EFBIG: return DeviceError::kBeyondEnd;
    case ENOTTY: case EOPNOTSUPP: case ENOSYS: return DeviceError::kNotSupported;
    case EBUSY: return DeviceError::kBusy;
    default: return DeviceError::kOther;
  }
}

bool IsDevicePath(const std::string& host_path) {
  struct stat st;
  // False both when stat fails and for a regular file, so a missing path is not taken for a
  // device.
  return ::stat(host_path.c_str(), &st) == 0 && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode));
}

FloppyDevice::FloppyDevice(int fd, bool writable, bool direct, bool floppy_driver)
    : fd_(fd), writable_(writable), direct_(direct), floppy_driver_(floppy_driver) {}

DeviceError FloppyDevice::Open(const std::string& host_path,
                               std::unique_ptr<FloppyDevice>* device) {
  struct stat st;
  // stat comes first because the block-device flags and direct I/O depend on the node's type.
  if (::stat(host_path.c_str(), &st) != 0) return DeviceErrorFromErrno(errno);
  bool block = S_ISBLK(st.st_mode);
  // O_NONBLOCK: the floppy driver then opens a drive whose diskette it cannot read yet (blank,
  // unformatted) instead of failing with ENXIO. O_EXCL on a block device: refused while mounted.
  int base = O_CLOEXEC | (block ? O_NONBLOCK | O_EXCL : 0);
  // Direct I/O is tried only on block devices; character devices are opened without it.
  bool direct = block;
  bool writable = true;
  int fd = OpenWithRetry(host_path.c_str(), base | O_RDWR | (direct ? O_DIRECT : 0));
  // EINVAL with O_DIRECT set means the device refused direct I/O, so the open is retried once
  // without it, and direct_ stays false.
  if (fd < 0 && errno == EINVAL && direct) {
    direct = false;  // a device that takes no direct I/O
    fd = OpenWithRetry(host_path.c_str(), base | O_RDWR);
  }
  // A refusal to write falls back to a read-only open, keeping whichever direct mode was settled
  // above.
  if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    int write_error = errno;
    fd = OpenWithRetry(host_path.c_str(), base | O_RDONLY | (direct ? O_DIRECT : 0));
    // After EROFS the error of the read-only open is reported; after EACCES or EPERM the write
    // error is kept, so the caller gets kNoPermission even when the read-only open failed for
    // another reason.
    if (fd < 0) return DeviceErrorFromErrno(write_error == EROFS ? errno : write_error);
    writable = false;
  }
  if (fd < 0) return DeviceErrorFromErrno(errno);

  floppy_drive_name name;
  // Success of FDGETDRVTYP marks the floppy driver, which chooses between the driver's ioctls and
  // the SG_IO path: each side returns kNotSupported on the other kind of device.
  bool floppy_driver = ::ioctl(fd, FDGETDRVTYP, name) == 0;
  if (floppy_driver && !writable) {
    // The driver takes the diskette's geometry only from a writer: reading needs it too.
    ::close(fd);
    return DeviceError::kNoPermission;
  }
  // From here the device owns fd and closes it in its destructor.
  device->reset(new FloppyDevice(fd, writable, direct, floppy_driver));
  return DeviceError::kNone;
}

FloppyDevice::~FloppyDevice() {
  ::close(fd_);
  std::free(bounce_);
}

// The buffer only grows: a larger request frees the old buffer and allocates the new rounded size,
// losing the old contents. If allocation fails it returns nullptr with the size at 0, so the next
// call tries again.
uint8_t* FloppyDevice::Bounce(size_t n) {
  if (bounce_size_ < n) {
    std::free(bounce_);
    bounce_ = nullptr;
    bounce_size_ = 0;
    size_t size = (n + kAlignment - 1) / kAlignment * kAlignment;
    if (::posix_memalign(&bounce_, kAlignment, size) != 0) {
      bounce_ = nullptr;
      return nullptr;
    }
    bounce_size_ = size;
  }
  return static_cast<uint8_t*>(bounce_);
}

DeviceError FloppyDevice::ReadAt(uint64_t offset, void* buffer, size_t n) {
  uint8_t* target = static_cast<uint8_t*>(buffer);
  if (direct_) {
    // With direct I/O the data lands in the aligned buffer and is copied out at the end, so the
    // caller's buffer needs no alignment.
    target = Bounce(n);
    if (!target) return DeviceError::kOther;
  }
  size_t done = 0;
  while (done < n) {
    // pread can return fewer bytes than asked for; the loop goes on at offset + done until all n
    // bytes are in.
    ssize_t r = ::pread(fd_, target + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return DeviceErrorFromErrno(errno);
    }
    // Zero bytes before n were read means the offset ran past the device's end.
    if (r == 0) return DeviceError::kBeyondEnd;
    done += static_cast<size_t>(r);
  }
  if (direct_) std::memcpy(buffer, target, n);
  return DeviceError::kNone;
}

DeviceError FloppyDevice::WriteAt(uint64_t offset, const void* buffer, size_t n) {
  if (!writable_) return DeviceError::kWriteProtected;
  const uint8_t* source = static_cast<const uint8_t*>(buffer);
  if (direct_) {
    uint8_t* bounce = Bounce(n);
    if (!bounce) return DeviceError::kOther;
    // Copying into the aligned buffer first lets callers pass any buffer under O_DIRECT.
    std::memcpy(bounce, buffer, n);
    source = bounce;
  }
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, source + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return DeviceErrorFromErrno(errno);
    }
    if (r == 0) return DeviceError::kBeyondEnd;
    done += static_cast<size_t>(r);
  }
  // The diskette must hold the track before the next one is sent (direct I/O already waits for
  // the device; a drive's own write cache and a regular file are flushed here).
  if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != EOPNOTSUPP) {
    return DeviceErrorFromErrno(errno);
  }
  return DeviceError::kNone;
}

DeviceError FloppyDevice::Size(uint64_t* size) {
  // Seeking to the end gives the size of the device or file; moving the file offset does not
  // matter because reads and writes use pread and pwrite with explicit offsets.
  off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return DeviceErrorFromErrno(errno);
  *size = static_cast<uint64_t>(end);
  return DeviceError::kNone;
}

DeviceError FloppyDevice::DriveCmosType(int* cmos_type) {
  // Each wrapper of a driver ioctl returns kNotSupported without a system call when the device was
  // not opened through the floppy driver.
  if (!floppy_driver_) return DeviceError::kNotSupported;
  struct floppy_drive_params parameters = {};
  if (::ioctl(fd_, FDGETDRVPRM, &parameters) != 0) return IoctlError(errno);
  *cmos_type = parameters.cmos;
  return DeviceError::kNone;
}

DeviceError FloppyDevice::PollDrive(FloppyDriveState* state) {
  if (!floppy_driver_) return DeviceError::kNotSupported;
  struct floppy_drive_struct drive = {};
  if (::ioctl(fd_, FDPOLLDRVSTAT, &drive) != 0) return IoctlError(errno);
  // The change line stays active while the drive is empty, and the driver marks the drive
  // changed at every look: once a diskette has been seen, both marks are clear.
  state->disk_present = (drive.flags & (FD_DISK_NEWCHANGE | FD_DISK_CHANGED)) == 0;
  state->writable = (drive.flags & FD_DISK_WRITABLE) != 0;
  return DeviceError::kNone;
}

// In floppy_struct the field track holds the number of cylinders, not a track index.
DeviceError FloppyDevice::GetGeometry(unsigned* sectors_per_track, unsigned* heads,
                                      unsigned* cylinders) {
  if (!floppy_driver_) return DeviceError::kNotSupported;
  struct floppy_struct parameters = {};
  if (::ioctl(fd_, FDGETPRM, &parameters) != 0) return IoctlError(errno);
  *sectors_per_track = parameters.sect;
  *heads = parameters.head;
  *cylinders = parameters.track;
  return DeviceError::kNone;
}

DeviceError FloppyDevice::SetGeometry(const FloppyFormatGeometry& g) {
  if (!floppy_driver_) return DeviceError::kNotSupported;
  struct floppy_struct parameters = {};
  // The driver takes the total sector count along with the per-track layout; gap, rate, spec1 and
  // fmt_gap are single bytes in floppy_struct, hence the casts.
  parameters.size = g.total_sectors;
  parameters.sect = g.sectors_per_track;
  parameters.head = g.heads;
  parameters.track = g.cylinders;
  parameters.stretch = g.stretch;
  parameters.gap = static_cast<unsigned char>(g.gap);
  parameters.rate = static_cast<unsigned char>(g.rate);
  parameters.spec1 = static_cast<unsigned char>(g.spec1);
  parameters.fmt_gap = static_cast<unsigned char>(g.format_gap);
  if (::ioctl(fd_, FDSETPRM, &parameters) != 0) return IoctlError(errno);
  return DeviceError::kNone;
}

DeviceError FloppyDevice::Flush() {
  if (!floppy_driver_) return DeviceError::kNotSupported;
  if (::ioctl(fd_, FDFLUSH, 0) != 0) return IoctlError(errno);
  return DeviceError::kNone;
}

DeviceError FloppyDevice::Reset() {
  if (!floppy_driver_) return DeviceError::kNotSupported;
  // FD_RESET_ALWAYS resets the controller even when no error is pending; the Flush afterwards
  // drops the driver's buffers for the diskette.
  if (::ioctl(fd_, FDRESET, static_cast<unsigned long>(FD_RESET_ALWAYS)) != 0) {
    return IoctlError(errno);
  }
  return Flush();
}

DeviceError FloppyDevice::FormatTrack(unsigned cylinder, unsigned head) {
  if (!floppy_driver_) return DeviceError::kNotSupported;
  // Once FDFMTBEG has succeeded, FDFMTEND is always sent, even after a failed FDFMTTRK, and the
  // first error is the one returned.
  if (::ioctl(fd_, FDFMTBEG, 0) != 0) return IoctlError(errno);
  struct format_descr track = {};
  track.device = 0;
  track.head = head;
  track.track = cylinder;
  DeviceError result = DeviceError::kNone;
  if (::ioctl(fd_, FDFMTTRK, &track) != 0) result = IoctlError(errno);
  if (::ioctl(fd_, FDFMTEND, 0) != 0 && result == DeviceError::kNone) result = IoctlError(errno);
  return result;
}

DeviceError FloppyDevice::Execute(std::span<const uint8_t> cdb, ScsiDirection direction,
                                  uint8_t* data, size_t length, ScsiSense* sense) {
  // SCSI commands go only to devices outside the floppy driver, passed through SG_IO.
  if (floppy_driver_) return DeviceError::kNotSupported;
  uint8_t command[16] = {};
  // The command block is copied into a 16-byte array, the longest accepted; a longer one fails
  // with kOther.
  if (cdb.size() > sizeof command) return DeviceError::kOther;
  std::memcpy(command, cdb.data(), cdb.size());
  uint8_t sense_bytes[32] = {};
  sg_io_hdr_t request = {};
  request.interface_id = 'S';
  request.dxfer_direction = direction == ScsiDirection::kToDevice     ? SG_DXFER_TO_DEV
                            : direction == ScsiDirection::kFromDevice ? SG_DXFER_FROM_DEV
                                                                      : SG_DXFER_NONE;
  request.cmd_len = static_cast<unsigned char>(cdb.size());
  request.cmdp = command;
  request.mx_sb_len = sizeof sense_bytes;
  request.sbp = sense_bytes;
  // With no data phase, length and data are ignored.
  request.dxfer_len = static_cast<unsigned>(direction == ScsiDirection::kNone ? 0 : length);
  request.dxferp = direction == ScsiDirection::kNone ? nullptr : data;
  request.timeout = kScsiTimeoutMs;
  if (::ioctl(fd_, SG_IO, &request) != 0) return IoctlError(errno);
  // A failure reported by the host adapter carries no sense data to read, so it becomes kOther.
  if (request.host_status != 0) return DeviceError::kOther;
  // Success needs a good SCSI status and no sense data gathered by the driver.
  if (request.status == 0 && (request.driver_status & kDriverSense) == 0) {
    return DeviceError::kNone;
  }
  *sense = ScsiSense();
  // A response code of 0x72 or above (the 0x7F mask drops the top bit) means descriptor-format
  // sense, with key, ASC and ASCQ in bytes 1 to 3. Otherwise the fixed format needs 14 bytes: the
  // key in the low nibble of byte 2, ASC and ASCQ at bytes 12 and 13.
  if (request.sb_len_wr >= 4 && (sense_bytes[0] & 0x7F) >= 0x72) {
    sense->key = sense_bytes[1] & 0x0F;
    sense->asc = sense_bytes[2];
    sense->ascq = sense_bytes[3];
  } else if (request.sb_len_wr >= 14) {
    sense->key = sense_bytes[2] & 0x0F;
    sense->asc = sense_bytes[12];
    sense->ascq = sense_bytes[13];
  }
  // Any failure at the SCSI level is kIo; when the sense data match neither format, *sense stays
  // all zero.
  return DeviceError::kIo;
}

}  // namespace platform
