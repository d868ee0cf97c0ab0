// tarvolin-catalog: the catalog of a home directory from the command line, for scripts, tests and
// benchmarks.
//
//   tarvolin-catalog [--dir DIR] [--speed] [--network none|novell|msnet] COMMAND
//     create                              a new empty catalog
//     import FILE|-                       add records from tab-separated lines
//     export [--index N] [--prefix TEXT]  one line per record in the order of index N
//     delete REF | update REF FILE|-      change one record
//     verify                              check the files (and the contents index's); exit 0
//                                         only when sound
//     rebuild                             rebuild the index file from the data file
//     scan                                index the files on every catalogued image anew
//     find PATTERN                        the files on the images matching a DOS pattern
//     duplicates                          identical images, and files found on several images
//
// A line holds filename, location, descriptions 1 to 10, disk type (0-3), compressed (0/1) and
// the day number it was added, separated by tabs; export puts the record number first. Text is
// UTF-8 here and code page 437 in the files.
//
// The catalog is opened in the network mode --network names; without it, in the NetworkType of the
// TARVOLIN.INI in the catalog's directory, when there is one. In a network mode the tool shares
// the catalog with running programs; with none it needs the catalog to itself. Rebuild always does.
//
// scan reads each image (a ".ZIP" in memory) into the contents index beside the catalog
// (TARVCONT.*), printing progress to standard error, a line for each image that is missing,
// unreadable or damaged ("missing", "unreadable", "no FAT12 volume", "damaged entries", the
// image's path and what is wrong), and a summary line. find prints for each match the image's
// location and filename, its Description #1, the file's path, size and DOS date and time
// ("1991-05-17 14:32"). duplicates prints groups separated by a blank line, one line per member:
// "image" or "file", the CRC-32 in hex, the size, the image's path, and the image's Description #1
// or the file's path; identical images come first.
//
// Exit status: 0 done (and sound, for verify; something found, for find); 2 the catalog is in use
// or locked by another program, nothing was changed, try again later; 3 find found nothing; 1 any
// other failure.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/env.h"

namespace catalog_tool {

// The home directory rule: TARVOLIN when set, not empty and an existing directory, else the
// current directory.
std::string DefaultDirectory(platform::Env* env);

// Runs the tool on args (without the program name); returns the exit status. Reads standard input
// from in (for "-"), writes results to out and one-line errors to err.
int RunCatalogTool(platform::Env* env, const std::vector<std::string>& args, std::istream& in,
                   std::ostream& out, std::ostream& err);

}  // namespace catalog_tool
