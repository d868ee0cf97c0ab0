// Helpers for the archive tests: a scratch directory that is the current directory while a test
// runs, and whole-file reads and writes for setting up and checking.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/env.h"

namespace compressor {

class ScratchDirectory {
 public:
  // Makes a fresh directory under the system's temporary directory and makes it current.
  ScratchDirectory();
  // Restores the previous current directory and removes the scratch directory.
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::string previous_;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Deterministic sample data: text-like (compressible) or pseudo-random (incompressible).
std::vector<uint8_t> TextData(size_t n);
std::vector<uint8_t> RandomData(size_t n, uint64_t seed);
// An archive built by hand: each member's data is written as given, with the fields given.
struct HandMember {
  std::string name;
  uint16_t method = 0;
  uint16_t flags = 0;
  uint16_t version_needed = 20;
  std::vector<uint8_t> data;  // as stored (already compressed)
  uint32_t crc32 = 0;
  uint32_t uncompressed_size = 0;
  // Sizes and CRC in a data descriptor after the data (flag bit 3), zero in the local header.
  bool descriptor = false;
};
std::vector<uint8_t> BuildArchive(const std::vector<HandMember>& members);
// A raw deflate stream of data made only of stored blocks (zlib level 0).
std::vector<uint8_t> StoredBlockDeflate(const std::vector<uint8_t>& data);

// Names of the files in a directory, sorted.
std::vector<std::string> ListNames(const std::filesystem::path& dir);

}  // namespace compressor
