// The files on an image the catalog names: the image file (a raw ".RIF", or the image inside a
// ".ZIP" archive, decoded in memory without writing anything to disk) read whole, its CRC-32
// taken, and its FAT12 directory tree walked.
#pragma once

#include <cstdint>
#include <string>

#include "disk/fat12_reader.h"
#include "platform/env.h"

namespace catalog {

// The largest image read: well above the largest diskette (1,474,560 bytes), far below what a
// damaged archive could claim.
inline constexpr uint64_t kMaxImageBytes = 4u << 20;

enum class ImageState : uint8_t {
  kRead = 0,        // read whole; volume holds its files, or volume.error says it has no FAT12
  kMissing = 1,     // no file at the path
  kUnreadable = 2,  // the file or archive could not be read (problem says why)
};

struct ImageContents {
  ImageState state = ImageState::kMissing;
  std::string problem;     // kMissing / kUnreadable: in a few plain words
  uint64_t image_size = 0;
  uint32_t image_crc32 = 0;
  disk::FatVolume volume;
};

// Reads the image at path: a name ending in ".ZIP" (any case) is an archive whose image member
// (the one ending in ".RIF", or the only member) is decoded in memory; any other name is a raw
// image. Files larger than kMaxImageBytes are refused as unreadable.
ImageContents ReadImageContents(platform::Env* env, const std::string& path);

}  // namespace catalog
