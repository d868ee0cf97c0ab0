// Whether an archive holds an image whole, asked before the image is erased: the image may be the
// only copy of a diskette, so it goes only when the archive is known to keep every byte of it.
#pragma once

#include <string>

#include "platform/env.h"

namespace ops {

// True when the central directory of the ZIP archive zip names a member that extracts as the file
// name of image (ignoring case), with image's size and CRC-32. False when the archive cannot be
// read, names no such member, or the image cannot be read.
bool ArchiveHoldsImage(platform::Env& env, const std::string& zip, const std::string& image);

// The message shown when an image is kept because its archive does not hold it whole.
std::string ImageKeptText(const std::string& image, const std::string& zip);

}  // namespace ops
