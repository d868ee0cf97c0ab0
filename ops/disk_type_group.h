// The diskette-type radio group the three imaging dialogs share.
#pragma once

#include <string>

#include "disk/disk_types.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"

namespace ops {

// Adds the caption and a one-row group 40 wide at place with "1.44M" (3) at group column 1, "1.2M"
// (2) at 10, "720K" (1) at 20 and "360K" (0) at 30, bound to disk_class.
void AddDiskTypeGroup(ui::Dialog& dialog, const std::string& caption, const ui::FieldPlace& place,
                      int help_index, disk::DiskClass* disk_class);

}  // namespace ops
