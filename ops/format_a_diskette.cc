// Format A Diskette.
#include "ops/format_a_diskette.h"

#include "disk/format.h"
#include "ops/disk_access.h"
#include "ops/signal_done.h"
#include "ui/boxes.h"

namespace ops {

AcceptResult AcceptFormat(AppContext& ctx, disk::Interaction& ui, const FormatFields& fields) {
  if (!ui::InsertDiskettePrompt()) return AcceptResult::kStayOnFirstField;
  ctx.working.drive_letter = fields.drive_letter;
  ctx.working.disk_class = fields.disk_class;
  disk::DiskContext dctx = DiskContextFor(ctx, ui);
  if (disk::FormatDiskette(dctx, fields.drive_letter, fields.disk_class, fields.verify,
                           fields.label)) {
    SignalDone(*ctx.env, ctx.settings.BeepWhenDone);
  }
  return AcceptResult::kClose;
}

}  // namespace ops
