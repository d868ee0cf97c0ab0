// Path rules of the program: DOS-style names on a host with "/" paths.
//
// The program's paths may use "\" (as a user types it) or "/"; both are separators. Names the
// program makes follow the DOS rules (upper case, 8.3). These helpers are pure string work; the
// host lookup (case-insensitive resolution) lives in the Env.
#pragma once

#include <string>

namespace platform {

// The separator this host writes.
inline constexpr char kSeparator = '/';

bool IsSeparator(char c);
// Every "\" becomes "/".
std::string NormalizeSeparators(const std::string& path);
// Appends a separator unless the path already ends in one (an empty path stays empty).
std::string AddTrailingSeparator(const std::string& path);
// True for "/..." and for "X:" drive forms.
bool IsAbsolute(const std::string& path);
// An absolute path with "." and ".." removed and separators normalised; a relative path is taken
// from current_dir.
std::string FullPath(const std::string& path, const std::string& current_dir);

// Pieces of a path: "/A/B/NAME.EXT" gives directory "/A/B/", name "NAME.EXT", base "NAME",
// extension "EXT" (without the dot; empty when none).
std::string DirectoryPart(const std::string& path);
std::string FileNamePart(const std::string& path);
std::string BaseNamePart(const std::string& path);
std::string ExtensionPart(const std::string& path);
// The path with its extension replaced (or added): ForceExtension("A/B.TXT", "RIF") = "A/B.RIF".
std::string ForceExtension(const std::string& path, const std::string& extension);
// The DOS 8.3 parts of a file name, upper-cased: the name is the text up to its first dot, cut to
// 8 characters; the extension is the text after its last dot, cut to 3 (empty without a dot).
// "disk.old.image" gives DISK and IMA.
struct DosName {
  std::string name;
  std::string extension;
  bool operator==(const DosName&) const = default;
};
DosName DosName83(const std::string& file_name);

}  // namespace platform
