// Image names and sizes.
#include "ops/image_names.h"

#include "platform/path.h"

namespace ops {

namespace {

// Drops a DOS drive designation ("C:") from the front of a typed name: this host has one tree.
std::string WithoutDrive(const std::string& typed) {
  if (typed.size() >= 2 && typed[1] == ':' &&
      ((typed[0] >= 'A' && typed[0] <= 'Z') || (typed[0] >= 'a' && typed[0] <= 'z'))) {
    return typed.substr(2);
  }
  return typed;
}

}  // namespace

std::string NormalizeImageName(const std::string& typed, const std::string& current_dir) {
  std::string full = platform::FullPath(WithoutDrive(typed), current_dir);
  std::string directory = platform::AddTrailingSeparator(platform::DirectoryPart(full));
  platform::DosName dos = platform::DosName83(platform::FileNamePart(full));
  if (dos.name.empty()) return directory;
  return directory + dos.name + "." + dos.extension;
}

ImageNames ImageNamesFor(const std::string& normalized) {
  ImageNames names;
  names.directory = platform::DirectoryPart(normalized);
  std::string file = platform::FileNamePart(normalized);
  names.base = file.substr(0, file.find('.'));
  names.rif = names.directory + names.base + ".RIF";
  names.zip = names.directory + names.base + ".ZIP";
  return names;
}

uint64_t FileSizeOf(platform::Env& env, const std::string& path) {
  if (!env.FileExists(path)) return 0;
  uint64_t size = 0;
  if (!env.GetFileSize(path, &size).ok()) return 0;
  return size;
}

std::string FormatSizePicture(uint64_t size) {
  std::string digits = std::to_string(size);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  if (grouped.size() < 15) grouped.insert(0, 15 - grouped.size(), ' ');
  return grouped;
}

}  // namespace ops
