// Format A Diskette: the dialog " Disk Formatting Options " and the format of one diskette.
#pragma once

#include <string>

#include "disk/interaction.h"
#include "ops/accept_result.h"
#include "ops/app_context.h"

namespace ops {

// Runs the dialog until it closes. Called by the main menu.
void FormatADiskette(AppContext& ctx);

// What the dialog edits: copies of the remembered drive and class; verify starts as yes and the
// label as empty at every opening.
struct FormatFields {
  char drive_letter = 'A';
  disk::DiskClass disk_class = 0;
  bool verify = true;
  std::string label;  // at most 11 characters
};

// The "O&k" steps: a label DOS cannot hold refused in an " Error! " box (the dialog stays on the
// label), the insert-diskette prompt (Cancel keeps the dialog, nothing stored), the drive
// and class stored into ctx.working, FormatDiskette, and the completion signal only after a
// successful format.
AcceptResult AcceptFormat(AppContext& ctx, disk::Interaction& io, const FormatFields& fields);

}  // namespace ops
