// Reading an image file, or the image inside an archive, into memory and walking its FAT12 tree.
#include "catalog/image_contents.h"

#include <memory>
#include <vector>

#include "compressor/deflate_codec.h"
#include "compressor/zip_archive.h"
#include "platform/cp437.h"
#include "platform/path.h"

namespace catalog {
namespace {

bool EndsWithUpper(const std::string& text, const std::string& suffix) {
  const std::string upper = platform::UpCase(text);
  return upper.size() >= suffix.size() &&
         upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) == 0;
}

ImageContents Unreadable(const std::string& problem) {
  ImageContents c;
  c.state = ImageState::kUnreadable;
  c.problem = problem;
  return c;
}

bool ReadRaw(platform::Env* env, const std::string& path, std::vector<uint8_t>* data,
             ImageContents* failed) {
  std::unique_ptr<platform::File> file;
  platform::Status s = env->OpenFile(path, platform::OpenMode::kRead, &file);
  uint64_t size = 0;
  if (s.ok()) s = file->Size(&size);
  if (!s.ok()) {
    *failed = Unreadable("cannot be read: " + s.message());
    return false;
  }
  if (size > kMaxImageBytes) {
    *failed = Unreadable("larger than any diskette image");
    return false;
  }
  data->resize(static_cast<size_t>(size));
  size_t got = 0;
  s = file->Read(0, data->data(), data->size(), &got);
  if (!s.ok() || got != data->size()) {
    *failed = Unreadable(s.ok() ? "shorter than its size" : "cannot be read: " + s.message());
    return false;
  }
  return true;
}

bool ReadArchived(platform::Env* env, const std::string& path, std::vector<uint8_t>* data,
                  ImageContents* failed) {
  compressor::ZipArchive archive(env);
  compressor::ZipStatus s = archive.OpenZipArchive(path);
  std::vector<compressor::ZipMember> members;
  if (s == compressor::kZipOk) s = archive.ListMembers(&members);
  if (s != compressor::kZipOk) {
    *failed = Unreadable("archive: " + compressor::ZipStatusText(s));
    return false;
  }
  const compressor::ZipMember* image = members.size() == 1 ? &members[0] : nullptr;
  for (const compressor::ZipMember& m : members) {
    if (image == nullptr && EndsWithUpper(m.name, ".RIF")) image = &m;
  }
  if (image == nullptr) {
    *failed = Unreadable("the archive holds no image");
    return false;
  }
  s = archive.ReadMember(*image, kMaxImageBytes, data);
  if (s != compressor::kZipOk) {
    *failed = Unreadable("archive: " + compressor::ZipStatusText(s));
    return false;
  }
  return true;
}

}  // namespace

ImageContents ReadImageContents(platform::Env* env, const std::string& path) {
  ImageContents contents;
  if (!env->FileExists(path)) {
    contents.problem = "missing";
    return contents;
  }
  std::vector<uint8_t> data;
  const bool read = EndsWithUpper(platform::FileNamePart(path), ".ZIP")
                        ? ReadArchived(env, path, &data, &contents)
                        : ReadRaw(env, path, &data, &contents);
  if (!read) return contents;
  contents.state = ImageState::kRead;
  contents.problem.clear();
  contents.image_size = data.size();
  contents.image_crc32 = compressor::Crc32(0, data.data(), data.size());
  contents.volume = disk::ReadFatVolume(data);
  return contents;
}

}  // namespace catalog
