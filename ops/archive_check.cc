// Comparing an image with the member an archive names for it; see archive_check.h.
#include "ops/archive_check.h"

#include <memory>
#include <vector>

#include "compressor/deflate_codec.h"
#include "compressor/zip_archive.h"
#include "platform/cp437.h"
#include "platform/path.h"

namespace ops {

namespace {

bool ImageSizeAndCrc(platform::Env& env, const std::string& image, uint64_t* size,
                     uint32_t* crc) {
  std::unique_ptr<platform::File> file;
  if (!env.OpenFile(image, platform::OpenMode::kRead, &file).ok()) return false;
  std::vector<uint8_t> block(1 << 16);
  *crc = 0;
  *size = 0;
  for (;;) {
    size_t got = 0;
    if (!file->Read(*size, block.data(), block.size(), &got).ok()) return false;
    if (got == 0) return true;
    *crc = compressor::Crc32(*crc, block.data(), got);
    *size += got;
  }
}

}  // namespace

bool ArchiveHoldsImage(platform::Env& env, const std::string& zip, const std::string& image) {
  compressor::ZipArchive archive(&env);
  std::vector<compressor::ZipMember> members;
  if (archive.OpenZipArchive(zip) != compressor::kZipOk ||
      archive.ListMembers(&members) != compressor::kZipOk) {
    return false;
  }
  uint64_t size = 0;
  uint32_t crc = 0;
  if (!ImageSizeAndCrc(env, image, &size, &crc)) return false;
  const std::string wanted = platform::UpCase(platform::FileNamePart(image));
  for (const compressor::ZipMember& member : members) {
    if (platform::UpCase(compressor::BareOutputName(member.name)) == wanted &&
        (member.record.flags & compressor::kFlagEncrypted) == 0 &&
        member.record.uncompressed_size == size && member.record.crc32 == crc) {
      return true;
    }
  }
  return false;
}

std::string ImageKeptText(const std::string& image, const std::string& zip) {
  return "The archive " + zip + " does not hold the image " + image +
         " whole, so the image file was kept.";
}

}  // namespace ops
