// Path rules: pure string work on the program's paths.
#include "platform/path.h"

#include <vector>

#include "platform/cp437.h"

namespace platform {

// Splits, joins and canonicalises path strings without touching the host: both "/" and "\" count
// as separators, NameStart finds where the last component begins, and the directory, name, base
// and extension helpers all cut there. FullPath normalises separators first and then walks
// components on the host separator only, so those two steps must stay in that order.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string NormalizeSeparators(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '\\') c = kSeparator;
  }
  return out;
}

std::string AddTrailingSeparator(const std::string& path) {
  if (path.empty() || IsSeparator(path.back())) return path;
  return path + kSeparator;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && IsSeparator(path[0]); }

std::string FullPath(const std::string& path, const std::string& current_dir) {
  std::string joined = IsAbsolute(path) ? path : AddTrailingSeparator(current_dir) + path;
  joined = NormalizeSeparators(joined);
  std::vector<std::string> parts;
  size_t i = 0;
  // Running on to i == size lets the text after the last separator count as a part; "../.." from
  // "/a" pushes a, pops it, drops the second ".." on the empty stack, and yields "/".
  while (i <= joined.size()) {
    size_t j = joined.find(kSeparator, i);
    if (j == std::string::npos) j = joined.size();
    std::string part = joined.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += kSeparator + part;
  if (out.empty()) return std::string(1, kSeparator);
  // A trailing separator on the input names a directory; keep it.
  if (!joined.empty() && IsSeparator(joined.back())) out += kSeparator;
  return out;
}

// Both separators are searched, so "C:\IMAGES\DISK1.IMG" splits at its last "\"; with none, the
// whole path is the name.
static size_t NameStart(const std::string& path) {
  size_t pos = path.find_last_of("/\\");
  return pos == std::string::npos ? 0 : pos + 1;
}

std::string DirectoryPart(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string FileNamePart(const std::string& path) { return path.substr(NameStart(path)); }

std::string BaseNamePart(const std::string& path) {
  std::string name = FileNamePart(path);
  // The last dot is used, so "a.b.txt" keeps base "a.b" and ForceExtension gives "a.b.RIF".
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionPart(const std::string& path) {
  std::string name = FileNamePart(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string ForceExtension(const std::string& path, const std::string& extension) {
  return DirectoryPart(path) + BaseNamePart(path) + "." + extension;
}

DosName DosName83(const std::string& file_name) {
  DosName dos;
  dos.name = UpCase(file_name.substr(0, file_name.find('.')).substr(0, 8));
  size_t last_dot = file_name.rfind('.');
  if (last_dot != std::string::npos) dos.extension = UpCase(file_name.substr(last_dot + 1, 3));
  return dos;
}

}  // namespace platform
