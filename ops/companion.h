// Running the companion compressor: it compresses an image into a ZIP archive or expands the
// archive again, as a child process the main program waits for and judges by its exit status.
#pragma once

#include <string>

#include "platform/env.h"

namespace ops {

// The companion's file name on this host.
inline constexpr char kCompanionName[] = "tarvzip";

enum CompanionMode : int {
  kCompanionCompress = 0,    // tarvzip -Z archive image
  kCompanionUncompress = 1,  // tarvzip -U archive
};

// Where the companion is: home_directory + "tarvzip" when that file exists, else the file of that
// name beside the running program; "" when neither exists.
std::string LocateCompanion(platform::Env& env, const std::string& home_directory);

// Runs the companion in mode on archive (and, to compress, image; full paths) and returns true
// when it ran and ended with status 0. Starts nothing for a mode other than the two above.
//   - No companion: " Error! " "The file <home>tarvzip could not be found!  This file is
//     necessary to  compress and/or decompress image files!"; false.
//   - The child cannot be started: " Execution Error! " "An error occurred while attempting to
//     execute the file " + the command line; false.
//   - The child ends with another status: " Error! " "An error occurred while attempting to
//     compress and/or decompress the image file."; false.
// The child gets an argument vector (no shell, no splitting at blanks) and the terminal: the
// screen is handed over before it starts and taken back and redrawn after it ends. Afterwards the
// current directory is home_directory again, whatever the child did.
bool RunCompanion(platform::Env& env, const std::string& home_directory, int mode,
                  const std::string& archive, const std::string& image);

}  // namespace ops
