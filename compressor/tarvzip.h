// tarvzip's command line and its two operations: compressing an image file into a new ZIP archive
// and extracting an archive into the directory that holds it. Outcomes reach the caller only as
// the exit status (0 success, 1 failure); failures are shown through the Reporter as they happen.
#pragma once

#include <string>
#include <vector>

#include "compressor/reporter.h"
#include "platform/env.h"

namespace compressor {

// Runs tarvzip on its arguments (without the program name): "-Z archive image" or "-U archive",
// the option in either case. Returns the exit status: 1 at once, showing nothing, for any other
// first argument or a missing name.
int RunTarvzip(platform::Env* env, Reporter* reporter, const std::vector<std::string>& args);

// True when args name an operation: "-Z" with two names or "-U" with one (either case).
bool IsOperation(const std::vector<std::string>& args);

// Compresses image_name into a new archive holding only it, which replaces any old file of the
// archive's name once it is complete and synced; true on success. Refuses an archive that is the
// image file itself. Failures are shown as " Error! " messages; after one the old file (or, where
// there was none, an empty file of the archive's name) is left.
bool CompressImage(platform::Env* env, Reporter* reporter, const std::string& image_name,
                   const std::string& archive_name);

// Extracts every member of the archive into the current directory, replacing files of the same
// names (each only once its member has come out whole); true on success.
bool ExtractImage(platform::Env* env, Reporter* reporter, const std::string& archive_name);

}  // namespace compressor
