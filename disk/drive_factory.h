// Drives A: and B: as the environment sets them up.
//
//   TARVOLIN_DRIVE_<L>        a block or character device: the host device drive; any other path:
//                             a virtual diskette file. Unset: A: is DRIVEA.IMG in the home
//                             directory, and B: is the same physical drive as A: (a one-drive
//                             machine, so B: is a phantom).
//   TARVOLIN_DRIVE_<L>_TYPE   360K, 720K, 1.2M or 1.44M: the drive's type. Unset, a device
//                             tells its own (the floppy driver's drive parameters, a USB
//                             drive's format capacities) and a virtual diskette is 1.44M.
//   TARVOLIN_DRIVE_<L>_DELAY  milliseconds each track request of a virtual diskette takes.
#pragma once

#include <string>
#include <vector>

#include "disk/disk_drive.h"
#include "platform/env.h"

namespace disk {

// Installs drives A: and B: into drives. Values that cannot be used are reported in problems
// (one sentence each) and replaced by their defaults.
void MakeDrivesFromEnvironment(platform::Env& env, const std::string& home_directory,
                               DiskDrives* drives, std::vector<std::string>* problems);

}  // namespace disk
