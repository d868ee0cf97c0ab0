// Sequential track-by-track access to image files.
#include "disk/image_file.h"

namespace disk {

// Byte offset of a 1-based sector with two heads per cylinder. For cylinder 1, head 0, sector 1 at
// 18 sectors of 512 bytes: (2 × 18 + 0) × 512 = 18432.
uint64_t ImageOffset(uint16_t cylinder, uint8_t head, uint8_t sector, uint16_t sectors_per_track,
                     uint16_t bytes_per_sector) {
  return ((uint64_t{cylinder} * 2 + head) * sectors_per_track + (sector - 1u)) * bytes_per_sector;
}

uint64_t ImageSize(uint16_t cylinders, uint16_t sectors_per_track, uint16_t bytes_per_sector) {
  return uint64_t{cylinders} * 2 * sectors_per_track * bytes_per_sector;
}

// Resets the write offset so tracks are written from the start.
platform::Status ImageWriter::Create(platform::Env& env, const std::string& path) {
  offset_ = 0;
  return platform::FileReplacement::Begin(env, path, &replacement_);
}

// Tracks are written back to back. The offset advances only on success, so a failed track is
// written to the same place if tried again.
platform::Status ImageWriter::WriteTrack(const uint8_t* data, size_t n) {
  if (!replacement_) return platform::Status(platform::kErrInvalidHandle, "image file not open");
  platform::Status status = replacement_->file()->Write(offset_, data, n);
  if (status.ok()) offset_ += n;
  return status;
}

platform::Status ImageWriter::Commit() {
  if (!replacement_) return platform::Status(platform::kErrInvalidHandle, "image file not open");
  return replacement_->Commit();
}

platform::Status ImageReader::Open(platform::Env& env, const std::string& path) {
  offset_ = 0;
  return env.OpenFile(path, platform::OpenMode::kRead, &file_);
}

// A short read is an error and leaves the offset where it was.
platform::Status ImageReader::ReadTrack(uint8_t* data, size_t n) {
  if (!file_) return platform::Status(platform::kErrInvalidHandle, "image file not open");
  size_t got = 0;
  platform::Status status = file_->Read(offset_, data, n, &got);
  if (!status.ok()) return status;
  if (got != n) return platform::Status(platform::kErrReadFault, "image file ends early");
  offset_ += n;
  return status;
}

}  // namespace disk
