// Copy File To Disk.
#include "ops/copy_file_to_disk.h"

#include "disk/imaging.h"
#include "ops/companion.h"
#include "ops/disk_access.h"
#include "ops/erase_file.h"
#include "ops/image_names.h"
#include "ops/signal_done.h"
#include "ui/boxes.h"

namespace ops {

AcceptResult WriteCopies(AppContext& ctx, disk::Interaction& ui, const std::string& rif,
                         char drive_letter, disk::DiskClass disk_class, bool verify) {
  disk::DiskContext dctx = DiskContextFor(ctx, ui);
  while (true) {
    if (!ui::InsertDiskettePrompt()) return AcceptResult::kStayOnFirstField;
    disk::WriteImageToDisk(dctx, drive_letter, disk_class, rif, verify);
    SignalDone(*ctx.env, ctx.settings.BeepWhenDone);
    if (ui::QuestionBox(" Another Copy? ", "Do you want to make another copy of this diskette?",
                        "&No", "&Yes") != 2) {
      return AcceptResult::kClose;
    }
  }
}

AcceptResult AcceptCopyFile(AppContext& ctx, disk::Interaction& ui, const CopyFileFields& fields,
                            const std::function<void()>& redraw) {
  ctx.working.drive_letter = fields.drive_letter;
  ctx.working.disk_class = fields.disk_class;
  ctx.working.image_path = fields.image_path.substr(0, kImagePathCapacity);

  platform::Env& env = *ctx.env;
  ImageNames names =
      ImageNamesFor(NormalizeImageName(fields.image_path, env.GetCurrentDirectory()));
  redraw();

  if (env.FileExists(names.rif)) {
    return WriteCopies(ctx, ui, names.rif, fields.drive_letter, fields.disk_class, fields.verify);
  }
  if (!env.FileExists(names.zip)) {
    ui::MessageBox(" Error! ", "Neither of the files " + names.rif + " or " + names.zip +
                                   " could be found!");
    return AcceptResult::kClose;
  }
  // The ".RIF" did not exist before this point, so whatever the companion leaves there is ours.
  if (!RunCompanion(env, ctx.home_directory, kCompanionUncompress, names.zip, "")) {
    EraseFileReporting(env, names.rif);
    ui::MessageBox(" Error! ", "The file " + names.zip + " was not successfully decompressed!");
    return AcceptResult::kClose;
  }
  if (!env.FileExists(names.rif)) {
    ui::MessageBox(" Error! ", "The file " + names.rif + " could not be found!");
    return AcceptResult::kClose;
  }
  AcceptResult result =
      WriteCopies(ctx, ui, names.rif, fields.drive_letter, fields.disk_class, fields.verify);
  EraseFileReporting(env, names.rif);
  return result;
}

}  // namespace ops
