// Format A Diskette: the " Disk Formatting Options " dialog and the format of one diskette.
#include "ops/format_a_diskette.h"

#include "disk/fat12.h"
#include "disk/format.h"
#include "ops/disk_access.h"
#include "ops/disk_type_group.h"
#include "ops/screen_interaction.h"
#include "ops/signal_done.h"
#include "ui/boxes.h"
#include "ui/dialog_build.h"
#include "ui/toolkit/commands.h"

namespace ops {

AcceptResult AcceptFormat(AppContext& ctx, disk::Interaction& io, const FormatFields& fields) {
  // A label DOS cannot hold is refused before the user is asked for a diskette.
  if (std::string problem = disk::VolumeLabelProblem(fields.label); !problem.empty()) {
    ui::MessageBox(" Error! ", problem);
    return AcceptResult::kStayOnLabel;
  }
  if (!ui::InsertDiskettePrompt()) return AcceptResult::kStayOnFirstField;
  ctx.working.drive_letter = fields.drive_letter;
  ctx.working.disk_class = fields.disk_class;
  disk::DiskContext dctx = DiskContextFor(ctx, io);
  if (disk::FormatDiskette(dctx, fields.drive_letter, fields.disk_class, fields.verify,
                           fields.label)) {
    SignalDone(*ctx.env, ctx.settings.BeepWhenDone);
  }
  return AcceptResult::kClose;
}

namespace {

constexpr int kFormatHelp = 13;

}  // namespace

void FormatADiskette(AppContext& ctx) {
  FormatFields fields;
  fields.drive_letter = ctx.working.drive_letter;
  fields.disk_class = ctx.working.disk_class;

  std::unique_ptr<ui::Dialog> dialog =
      ui::CreateDialog(ui::Rect{11, 8, 69, 18}, " Disk Formatting Options ",
                       {.scheme = ui::kBlueRaised, .explode_delay = ctx.settings.ExplodeDelay});
  if (dialog == nullptr) return;
  ui::Dialog& d = *dialog;
  ui::AddCharField(d, "&Drive.........:", {.caption = {2, 2}, .field = {2, 18}}, "!", kFormatHelp,
                   &fields.drive_letter, 'A', 'B');
  AddDiskTypeGroup(d, "Disk &Type.....:", {.caption = {3, 2}, .field = {3, 17}}, kFormatHelp,
                   &fields.disk_class);
  ui::AddYesNoField(d, "&Verify Disk?..:", {.caption = {5, 2}, .field = {5, 18}}, kFormatHelp,
                    &fields.verify);
  ui::TextField& label_field =
      ui::AddTextField(d, "Volume &Label..:", {.caption = {7, 2}, .field = {7, 18}}, 'X', 11, 11,
                       kFormatHelp, &fields.label);
  ui::AddStandardButtons(d, kFormatHelp);
  d.SetUserHook(ui::DialogArrowHook);
  if (ui::DialogFailed(d)) return;

  ScreenInteraction screen(ctx.version_text);
  while (d.Run() == ui::kCmdSelect) {
    AcceptResult result = AcceptFormat(ctx, screen, fields);
    if (result == AcceptResult::kClose) return;
    d.ReloadFields();
    if (result == AcceptResult::kStayOnLabel) {
      d.FocusControl(&label_field);
    } else {
      d.FocusFirst();
    }
  }
}

}  // namespace ops
