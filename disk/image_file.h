// Image files (".RIF"): the raw sectors of a whole diskette and nothing else.
//
// OFFSET                                              SIZE               MEANING
// ((c x 2 + h) x spt + (s - 1)) x bps                 bps                sector s of cylinder c,
//                                                                        head h
// No header, no trailer, no checksum. Tracks follow in order cylinder 0.., head 0 then 1, sectors
// 1..spt; each track is bps x spt bytes and the whole file cylinders x 2 x spt x bps bytes
// (368,640 / 737,280 / 1,228,800 / 1,474,560 for the four types at 512 bytes a sector). The file
// does not record its type: the catalog does.
//
// ImageWriter and ImageReader move whole tracks in order; every call reports failure, so a full
// disk, a missing directory or a short file is never taken for success.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/files.h"

namespace disk {

// Byte offset of the first byte of (cylinder, head, sector) in an image.
uint64_t ImageOffset(uint16_t cylinder, uint8_t head, uint8_t sector, uint16_t sectors_per_track,
                     uint16_t bytes_per_sector);
// Size of an image of that geometry.
uint64_t ImageSize(uint16_t cylinders, uint16_t sectors_per_track, uint16_t bytes_per_sector);

// Writes a new image from its start, one track after the other, beside the file it is to replace
// (platform::FileReplacement): the file at path changes only at Commit, when the whole image is on
// the device. Destroyed without a successful Commit it deletes what it wrote, so a failed, stopped
// or interrupted read leaves an older image of that name whole and no partial one.
class ImageWriter {
 public:
  // Starts a new image for path; nothing at path changes yet.
  [[nodiscard]] platform::Status Create(platform::Env& env, const std::string& path);
  // Appends one track of n bytes.
  [[nodiscard]] platform::Status WriteTrack(const uint8_t* data, size_t n);
  // Puts the complete image in place of any file at path.
  [[nodiscard]] platform::Status Commit();

 private:
  std::unique_ptr<platform::FileReplacement> replacement_;
  uint64_t offset_ = 0;
};

// Reads an image from its start, one track after the other.
class ImageReader {
 public:
  [[nodiscard]] platform::Status Open(platform::Env& env, const std::string& path);
  // Reads the next n bytes; a file that ends before them is an error (kErrReadFault).
  [[nodiscard]] platform::Status ReadTrack(uint8_t* data, size_t n);
  void Close() { file_.reset(); }

 private:
  std::unique_ptr<platform::File> file_;
  uint64_t offset_ = 0;
};

}  // namespace disk
