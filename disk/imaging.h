// Whole diskettes to image files and back: the engines behind Copy Disk To File and Copy File To
// Disk. Each shows its own progress window and error boxes through the context's Interaction.
#pragma once

#include <string>

#include "disk/disk_context.h"
#include "disk/disk_types.h"

namespace disk {

// Stores the class's cylinders and sectors per track and returns true for 0-3. Otherwise shows
// " Error! " "Unsupported disk drive!" and then a box with an empty title and "DiskClass=" with
// the value, and returns false leaving the outputs alone.
bool GeometryForClass(Interaction& ui, DiskClass disk_class, uint16_t* cylinders,
                      uint16_t* sectors_per_track);

// Reads every track of the diskette in drive ('A' or 'B'), as disk_class, into a new image file
// at path. The image is written beside path and replaces any file there only once it is whole and
// on the device (ImageWriter). True when every track was read and written. False, with no
// message and no file, when the name is empty. False, with no file, after an " Error! " box naming
// the cause when DOS cannot read the diskette: the status of reading its first sector ("Disk timed
// out" for an empty drive, "Address mark not found" for a blank diskette or one of a type the
// drive cannot read, "Invalid command" for a phantom drive), or, when that sector reads, that it is
// not a DOS diskette. False after an error box for an unsupported class, no memory, a file that
// cannot be created or written, or a BIOS error; false after an " Information " box saying so
// when the user cancelled (Escape, Ctrl-Break, a termination request). On false the file at path
// is as it was before the call, and no partial image is left anywhere.
bool ReadDiskToImage(DiskContext& ctx, char drive_letter, DiskClass disk_class,
                     const std::string& path);

// Writes the image file at path onto the diskette in drive, track by track, as disk_class. An image
// whose length is not that type's capacity (or that cannot be read) is refused with a box before
// the diskette is touched. An empty drive is reported (" Write Error! " with the status text). A
// diskette DOS cannot read brings the question whether to format it (FormatDiskette with the same
// type, verify flag and no label), asked once: No, a failed format (after its box) or a diskette DOS
// still cannot read afterwards (" Write Error! ") ends the write. With verify on, a second pass
// checks every track with the drive's verify service. Reports every failure in a box; Escape stops
// after the track in progress, and a box says the write or the verify pass was cancelled.
void WriteImageToDisk(DiskContext& ctx, char drive_letter, DiskClass disk_class,
                      const std::string& path, bool verify);

}  // namespace disk
