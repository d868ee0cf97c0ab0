// Names of image files: how a typed name becomes the ".RIF" and ".ZIP" names of one image, the
// size of a file as a directory search reports it, and the picture sizes are shown in. Pure work
// on strings, apart from the size lookup through the Env.
//
// Image names follow the DOS rules on every host: the name part is upper-cased and cut to eight
// characters, the extension to three. The directory part stays as typed (made absolute against the
// current directory), because the host resolves existing directories whatever their case.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace ops {

// The typed name made a full path: a leading drive ("C:") is dropped, "\" is read as a separator,
// a relative name is taken from current_dir, "." and ".." are resolved. Then, when the name part
// (the text after the last separator up to its first dot) is not empty, the result is the
// directory part with a trailing separator, the name part upper-cased and cut to 8 characters,
// ".", and the extension (up to 3 characters after the last dot, upper-cased; none gives a name
// ending in "."). With an empty name part the result is the directory part with a trailing
// separator.
std::string NormalizeImageName(const std::string& typed, const std::string& current_dir);

// The two names of one image, built from a normalized name.
struct ImageNames {
  std::string directory;  // ends in a separator
  std::string base;       // the name part, at most 8 characters; empty when there is none
  std::string rif;        // directory + base + ".RIF"
  std::string zip;        // directory + base + ".ZIP"
};
// Splits a name made by NormalizeImageName. A name without a name part gives an empty base and
// the bare extensions in the directory (".../.RIF"); callers that need a name check base.
ImageNames ImageNamesFor(const std::string& normalized);

// The size of the file as a directory search reports it; 0 when there is no such file (a
// directory counts as none).
uint64_t FileSizeOf(platform::Env& env, const std::string& path);

// A size in the picture "###,###,###,###": right-aligned in 15 positions, a comma between groups
// of three digits.
std::string FormatSizePicture(uint64_t size);

}  // namespace ops
