// Copy File To Disk: its dialog, finding or expanding the image, the copies and "Another Copy?".
#include "ops/copy_file_to_disk.h"

#include "catalog/browse_list.h"
#include "disk/imaging.h"
#include "ops/archive_check.h"
#include "ops/companion.h"
#include "ops/disk_access.h"
#include "ops/disk_type_group.h"
#include "ui/erase_file.h"
#include "ops/image_names.h"
#include "ops/screen_interaction.h"
#include "ops/signal_done.h"
#include "ui/boxes.h"
#include "ui/dialog_build.h"
#include "ui/toolkit/commands.h"

namespace ops {

namespace {

constexpr int kCopyFileHelp = 11;
constexpr int kCmdBrowse = 201;

}  // namespace

std::string BrowseForImage(AppContext& ctx) {
  if (ctx.catalog == nullptr) {
    ui::MessageBox(" Information ",
                   "The catalog is not available, so there is nothing to browse.  Please type "
                   "the name of the image file.");
    return "";
  }
  catalog::BrowseRequest request;
  request.title = " Search For Filename ";
  request.index = 1;
  request.help_index = kCopyFileHelp;
  request.refresh_ms = CatalogWindows(ctx).refresh_ms;
  return catalog::RunBrowseList(*ctx.catalog, request);
}

AcceptResult WriteCopies(AppContext& ctx, disk::Interaction& io, const std::string& rif,
                         char drive_letter, disk::DiskClass disk_class, bool verify) {
  disk::DiskContext dctx = DiskContextFor(ctx, io);
  while (true) {
    if (!ui::InsertDiskettePrompt()) return AcceptResult::kStayOnFirstField;
    disk::WriteImageToDisk(dctx, drive_letter, disk_class, rif, verify);
    SignalDone(*ctx.env, ctx.settings.BeepWhenDone);
    // Only "&Yes" goes on: Escape and the close symbol end the copies as "&No" does.
    if (ui::AskQuestion(" Another Copy? ", "Do you want to make another copy of this diskette?",
                        "&No", "&Yes") != ui::QuestionAnswer::kSecond) {
      return AcceptResult::kClose;
    }
  }
}

AcceptResult AcceptCopyFile(AppContext& ctx, disk::Interaction& io, const CopyFileFields& fields,
                            const std::function<void()>& redraw) {
  ctx.working.drive_letter = fields.drive_letter;
  ctx.working.disk_class = fields.disk_class;
  ctx.working.image_path = fields.image_path.substr(0, kImagePathCapacity);

  platform::Env& env = *ctx.env;
  ImageNames names =
      ImageNamesFor(NormalizeImageName(fields.image_path, env.GetCurrentDirectory()));
  redraw();

  if (env.FileExists(names.rif)) {
    return WriteCopies(ctx, io, names.rif, fields.drive_letter, fields.disk_class, fields.verify);
  }
  if (!env.FileExists(names.zip)) {
    ui::MessageBox(" Error! ",
                   "Neither of the files " + names.rif + " or " + names.zip + " could be found!");
    return AcceptResult::kClose;
  }
  // The ".RIF" did not exist before this point, so whatever the companion leaves there is ours.
  if (!RunCompanion(env, ctx.home_directory, kCompanionUncompress, names.zip, "")) {
    ui::EraseFileReporting(env, names.rif);
    ui::MessageBox(" Error! ", "The file " + names.zip + " was not successfully decompressed!");
    return AcceptResult::kClose;
  }
  if (!env.FileExists(names.rif)) {
    ui::MessageBox(" Error! ", "The file " + names.rif + " could not be found!");
    return AcceptResult::kClose;
  }
  AcceptResult result =
      WriteCopies(ctx, io, names.rif, fields.drive_letter, fields.disk_class, fields.verify);
  if (ArchiveHoldsImage(env, names.zip, names.rif)) {
    ui::EraseFileReporting(env, names.rif);
  } else {
    ui::MessageBox(" Error! ", ImageKeptText(names.rif, names.zip));
  }
  return result;
}

void CopyFileToDisk(AppContext& ctx) {
  CopyFileFields fields;
  fields.image_path = ctx.working.image_path.substr(0, kImagePathCapacity);
  fields.drive_letter = ctx.working.drive_letter;
  fields.disk_class = ctx.working.disk_class;

  std::unique_ptr<ui::Dialog> dialog =
      ui::CreateDialog(ui::Rect{7, 8, 73, 18}, " Copy File To Disk ",
                       {.scheme = ui::kBlueRaised, .explode_delay = ctx.settings.ExplodeDelay});
  if (dialog == nullptr) return;
  ui::Dialog& d = *dialog;
  ui::TextField& file_field =
      ui::AddTextField(d, "&File To Read:", {.caption = {2, 2}, .field = {2, 16}}, '!', 40,
                       kImagePathCapacity, kCopyFileHelp, &fields.image_path);
  ui::AddCharField(d, "Target &Drive:", {.caption = {4, 2}, .field = {4, 16}}, "!", kCopyFileHelp,
                   &fields.drive_letter, 'A', 'B');
  AddDiskTypeGroup(d, "Disk &Type...:", {.caption = {5, 2}, .field = {5, 15}}, kCopyFileHelp,
                   &fields.disk_class);
  ui::AddYesNoField(d, "&Verify Disk?:", {.caption = {7, 2}, .field = {7, 16}}, kCopyFileHelp,
                    &fields.verify);
  ui::AddPushButton(d, "&Browse", {2, 58}, kCmdBrowse, ui::ButtonRole::kNormal, kCopyFileHelp);
  ui::AddStandardButtons(d, kCopyFileHelp);
  d.SetUserHook(ui::DialogArrowHook);
  if (ui::DialogFailed(d)) return;

  ScreenInteraction screen(ctx.version_text);
  for (;;) {
    int command = d.Run();
    if (command == kCmdBrowse) {
      std::string picked = BrowseForImage(ctx);
      if (!picked.empty()) {
        fields.image_path = picked.substr(0, kImagePathCapacity);
        d.ReloadFields();
        // On the name just picked, Enter goes on with it.
        d.FocusControl(&file_field);
      }
      continue;
    }
    if (command != ui::kCmdSelect) return;
    if (AcceptCopyFile(ctx, screen, fields, [&d] { d.Redraw(); }) == AcceptResult::kClose) {
      return;
    }
    d.ReloadFields();
    d.FocusFirst();
  }
}

}  // namespace ops
