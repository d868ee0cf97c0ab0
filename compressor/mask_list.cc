// Mask parsing and matching; see mask_list.h.
#include "compressor/mask_list.h"

#include <new>

#include "platform/cp437.h"

namespace compressor {

namespace {

// A part pattern as stored: an empty part matches everything, and nothing after a "*" counts.
std::string PartPattern(const std::string& text) {
  const size_t star = text.find('*');
  if (text.empty()) return "*";
  if (star == std::string::npos) return text;
  return text.substr(0, star + 1);
}

void SplitName(const std::string& name, std::string* base, std::string* extension) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    *base = name;
    extension->clear();
  } else {
    *base = name.substr(0, dot);
    *extension = name.substr(dot + 1);
  }
}

}  // namespace

bool MatchesPart(const std::string& pattern, const std::string& part) {
  for (size_t i = 0;; ++i) {
    if (i < pattern.size() && pattern[i] == '*') return true;
    if (i >= pattern.size() && i >= part.size()) return true;
    if (i < pattern.size() && pattern[i] == '?') continue;
    if (i >= pattern.size() || i >= part.size() || pattern[i] != part[i]) return false;
  }
}

bool MaskMatches(const Mask& mask, const std::string& file_name) {
  std::string base;
  std::string extension;
  SplitName(platform::UpCase(file_name), &base, &extension);
  return MatchesPart(mask.name, base) && MatchesPart(mask.extension, extension);
}

bool MaskList::Matches(const std::string& file_name) const {
  if (masks_.empty()) return true;
  for (const Mask& mask : masks_) {
    if (MaskMatches(mask, file_name)) return true;
  }
  return false;
}

bool AddMask(MaskList* list, const std::string& text, ZipStatus* status) {
  try {
    std::string path = text;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    const size_t cut = path.find_last_of("\\:");
    Mask mask;
    std::string file_part = platform::UpCase(path);
    if (cut != std::string::npos) {
      mask.directory = path.substr(0, cut + 1);
      file_part = file_part.substr(cut + 1);
    }
    std::string base;
    std::string extension;
    SplitName(file_part, &base, &extension);
    mask.name = PartPattern(base);
    mask.extension = PartPattern(extension);
    list->masks_.push_back(std::move(mask));
    *status = kZipOk;
    return true;
  } catch (const std::bad_alloc&) {
    *status = kZipNoMemory;
    return false;
  }
}

}  // namespace compressor
