// The diskette-type radio group.
#include "ops/disk_type_group.h"

#include "ui/dialog_build.h"

namespace ops {

void AddDiskTypeGroup(ui::Dialog& dialog, const std::string& caption, const ui::FieldPlace& place,
                      int help_index, disk::DiskClass* disk_class) {
  ui::RadioGroup& group = ui::AddRadioGroup(
      dialog, caption, place, {.width = 40, .height = 1, .item_width = 0, .vertical = false},
      help_index, disk_class);
  group.AddItem("1.44M", disk::kFloppy144, 1, 1);
  group.AddItem("1.2M", disk::kFloppy12, 1, 10);
  group.AddItem("720K", disk::kFloppy720, 1, 20);
  group.AddItem("360K", disk::kFloppy360, 1, 30);
}

}  // namespace ops
