// Test helpers; see test_support.h.
#include "compressor/test_support.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "compressor/zip_format.h"

namespace compressor {

ScratchDirectory::ScratchDirectory() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate =
        std::filesystem::temp_directory_path() / ("tarvzip-test-" + std::to_string(random()));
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
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> TextData(size_t n) {
  static const char kWords[] =
      "The quick brown fox jumps over the lazy dog. DISKCOPY A: B: /V\r\n"
      "Volume in drive A has no label. Directory of A:\\ 1,457,664 bytes free\r\n";
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>(kWords[(i * 7 + i / 91) % (sizeof kWords - 1)]);
  return out;
}

std::vector<uint8_t> RandomData(size_t n, uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(generator());
  return out;
}

std::vector<uint8_t> BuildArchive(const std::vector<HandMember>& members) {
  std::vector<uint8_t> out;
  std::vector<CentralRecord> records;
  for (const HandMember& m : members) {
    CentralRecord r;
    r.version_made_by = 20;
    r.version_needed = m.version_needed;
    r.flags = m.flags;
    r.method = m.method;
    r.crc32 = m.crc32;
    r.compressed_size = static_cast<uint32_t>(m.data.size());
    r.uncompressed_size = m.uncompressed_size;
    r.name_length = static_cast<uint16_t>(m.name.size());
    r.local_header_offset = static_cast<uint32_t>(out.size());
    if (m.descriptor) r.flags |= kFlagDataDescriptor;
    LocalHeader local = LocalHeaderFor(r);
    if (m.descriptor) local.crc32 = local.compressed_size = local.uncompressed_size = 0;
    uint8_t header[kLocalHeaderSize];
    EncodeLocalHeader(local, std::span<uint8_t, kLocalHeaderSize>(header));
    out.insert(out.end(), header, header + kLocalHeaderSize);
    out.insert(out.end(), m.name.begin(), m.name.end());
    out.insert(out.end(), m.data.begin(), m.data.end());
    if (m.descriptor) {
      uint8_t descriptor[16];
      StoreLe32(descriptor, kDataDescriptorSignature);
      StoreLe32(descriptor + 4, r.crc32);
      StoreLe32(descriptor + 8, r.compressed_size);
      StoreLe32(descriptor + 12, r.uncompressed_size);
      out.insert(out.end(), descriptor, descriptor + 16);
    }
    records.push_back(r);
  }
  EndRecord end;
  end.directory_offset = static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < members.size(); ++i) {
    uint8_t record[kCentralRecordSize];
    EncodeCentralRecord(records[i], std::span<uint8_t, kCentralRecordSize>(record));
    out.insert(out.end(), record, record + kCentralRecordSize);
    out.insert(out.end(), members[i].name.begin(), members[i].name.end());
  }
  end.entries_on_disk = end.total_entries = static_cast<uint16_t>(members.size());
  end.directory_size = static_cast<uint32_t>(out.size() - end.directory_offset);
  uint8_t record[kEndRecordSize];
  EncodeEndRecord(end, std::span<uint8_t, kEndRecordSize>(record));
  out.insert(out.end(), record, record + kEndRecordSize);
  return out;
}

std::vector<uint8_t> StoredBlockDeflate(const std::vector<uint8_t>& data) {
  z_stream zs{};
  deflateInit2(&zs, 0, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&zs, data.size()));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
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
