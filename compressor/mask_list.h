// File masks: the names handed to the archive layer, with "?" and "*" wildcards as DOS reads them.
//
// A mask is a directory (empty for none) and a name and extension pattern. "?" matches any one
// character (or none, at the end of a part), and "*" matches the rest of its part. DOS cuts the
// parts to 8 and 3 characters; host names can be longer, so the parts are kept whole and an empty
// part or a "*" matches a part of any length.
#pragma once

#include <string>
#include <vector>

#include "compressor/zip_status.h"

namespace compressor {

struct Mask {
  // "\" separators, ending in "\" or ":"; empty for none. It keeps the case it was given: on a
  // case-sensitive host, upper-casing it could name another directory.
  std::string directory;
  std::string name;       // the pattern before the last dot; "*" for an empty one
  std::string extension;  // the pattern after the last dot; "*" for an empty one
};

class MaskList {
 public:
  bool empty() const { return masks_.empty(); }
  const std::vector<Mask>& masks() const { return masks_; }
  void Clear() { masks_.clear(); }

  // True when file_name (a bare name, any case) matches one mask's name and extension, or when
  // the list is empty.
  bool Matches(const std::string& file_name) const;

  // Adds one mask: "/" becomes "\", the text is split into directory, name and extension, and
  // the name and extension are upper-cased. Returns false with *status 8 (insufficient memory) when
  // memory runs out.
  friend bool AddMask(MaskList* list, const std::string& text, ZipStatus* status);

 private:
  std::vector<Mask> masks_;
};

bool AddMask(MaskList* list, const std::string& text, ZipStatus* status);

// True when one part of a file name matches one part of a mask (both upper case).
bool MatchesPart(const std::string& pattern, const std::string& part);
// True when a bare file name (any case) matches the mask's name and extension.
bool MaskMatches(const Mask& mask, const std::string& file_name);

}  // namespace compressor
