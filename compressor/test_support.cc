// Test helpers; see test_support.h.
#include "compressor/test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace compressor {

ScratchDirectory::ScratchDirectory() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = std::filesystem::temp_directory_path() /
                           ("tarvzip-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      break;
    }
  }
  if (path_.empty()) throw std::runtime_error("no scratch directory");
  previous_ = platform::Env::Default()->GetCurrentDirectory();
  if (!platform::Env::Default()->SetCurrentDirectory(path_.string()).ok()) {
    throw std::runtime_error("cannot enter scratch directory");
  }
}

ScratchDirectory::~ScratchDirectory() {
  (void)platform::Env::Default()->SetCurrentDirectory(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> TextData(size_t n) {
  static const char kWords[] =
      "The quick brown fox jumps over the lazy dog. DISKCOPY A: B: /V\r\n"
      "Volume in drive A has no label. Directory of A:\\ 1,457,664 bytes free\r\n";
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(kWords[(i * 7 + i / 91) % (sizeof kWords - 1)]);
  return out;
}

std::vector<uint8_t> RandomData(size_t n, uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(generator());
  return out;
}

std::vector<std::string> ListNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace compressor
