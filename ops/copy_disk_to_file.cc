// Copy Disk To File: its dialog, the O&k steps from the overwrite question to the completion box,
// and the catalog record of a new image.
#include "ops/copy_disk_to_file.h"

#include "catalog/catalog_store.h"
#include "catalog/contents_windows.h"
#include "disk/imaging.h"
#include "ops/archive_check.h"
#include "ops/companion.h"
#include "ops/disk_access.h"
#include "ops/disk_type_group.h"
#include "ui/erase_file.h"
#include "ops/image_names.h"
#include "ops/screen_interaction.h"
#include "ops/signal_done.h"
#include "platform/cp437.h"
#include "platform/host_spelling.h"
#include "ui/boxes.h"
#include "ui/dialog_build.h"
#include "ui/raw_window.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace ops {

namespace {

using catalog::kDescriptionCapacity;
using catalog::kFilenameCapacity;
using catalog::kLocationCapacity;

constexpr int kCopyDiskHelp = 10;
constexpr int kCmdClear = 201;

}  // namespace

CopyDiskFields CopyDiskFieldsFrom(const WorkingParams& working) {
  CopyDiskFields fields;
  fields.drive_letter = working.drive_letter;
  fields.disk_class = working.disk_class;
  fields.image_path = working.image_path;
  fields.compress = working.compress;
  fields.record = working.record;
  return fields;
}

void ClearCopyDiskFields(const config::Settings& settings, CopyDiskFields* fields) {
  fields->compress = settings.DefaultCompression;
  fields->image_path = settings.DefaultPath;
  fields->drive_letter = settings.DefaultDrive;
  fields->disk_class = settings.DefaultDiskSize;
  fields->record.filename.clear();
  fields->record.location.clear();
  for (std::string& line : fields->record.descriptions) line.clear();
}

std::string OverwriteQuestionText(const std::string& existing) {
  return "The file " + existing + " already exists.  (Tarvolin does not allow " +
         "you to have a compressed image file (.ZIP) and a " +
         "non-compressed image file (.RIF) with the same " + "name in the same directory.)  " +
         "\r" +
         "If you choose to overwrite the existing file, you will lose its original disk image.  "
         "Do you want to overwrite it?";
}

ImageSizes AddImageRecord(AppContext& ctx, const std::string& rif, bool compress,
                          disk::DiskClass disk_class, catalog::CatalogRecord* record) {
  ImageNames names = ImageNamesFor(rif);
  record->reserved = 0;
  record->filename = (names.base + (compress ? ".ZIP" : ".RIF")).substr(0, kFilenameCapacity);
  // One directory, one spelling: the host's, not the case it was typed in.
  record->location = platform::HostSpelling(*ctx.env, names.directory).substr(0, kLocationCapacity);
  record->disk_type = disk_class;
  record->compressed = compress ? 1 : 0;
  platform::DateTime today = ctx.env->Now();
  record->date_added = catalog::DayNumber(today.year, today.month, today.day);
  if (ctx.catalog != nullptr) {
    ctx.catalog->RecordBuffer = catalog::EncodeRecord(*record);
    // The image's files go into the contents index; that failing never fails the copy.
    if (ctx.catalog->Add()) catalog::IndexCurrentImage(ctx.env, *ctx.catalog);
  } else {
    ui::MessageBox(" Warning! ", "The image file " + record->filename +
                                     " was created but not added to the catalog: " +
                                     (ctx.catalog_unavailable.empty()
                                          ? std::string("the catalog is not open")
                                          : ctx.catalog_unavailable) +
                                     ".");
  }
  ImageSizes sizes;
  sizes.image = FileSizeOf(*ctx.env, names.rif);
  sizes.zip = FileSizeOf(*ctx.env, names.zip);
  return sizes;
}

void ShowImageCreated(const config::Settings& settings, const ImageSizes& sizes, bool compressed) {
  std::string text = "The image file has been created successfully!\r\rImage File Size: " +
                     FormatSizePicture(sizes.image);
  if (compressed) text += "\rZip File Size..: " + FormatSizePicture(sizes.zip);
  ui::TextBox(" Complete ", text, ui::BoxButtons::kOk,
              {.scheme = ui::kGreyRaised,
               .alignment = ui::Alignment::kLeft,
               .explode_delay = settings.ExplodeDelay});
}

AcceptResult AcceptCopyDisk(AppContext& ctx, disk::Interaction& io, CopyDiskFields* fields,
                            const std::function<void()>& redraw,
                            const std::function<void()>& hide) {
  platform::Env& env = *ctx.env;
  if (fields->image_path.empty()) return AcceptResult::kClose;
  ImageNames names =
      ImageNamesFor(NormalizeImageName(fields->image_path, env.GetCurrentDirectory()));
  if (names.base.empty()) return AcceptResult::kClose;
  fields->image_path = names.rif;
  redraw();

  // A catalog location cannot hold a longer directory; a cut one would point nowhere. The
  // directory comes last, so the box's line limit cuts it and never the reason.
  if (ctx.catalog != nullptr && names.directory.size() > kLocationCapacity) {
    ui::MessageBox(" Error! ", "The directory of the image file is longer than the " +
                                   std::to_string(kLocationCapacity) +
                                   " characters the catalog can hold.  Please choose a shorter "
                                   "path than " +
                                   names.directory);
    return AcceptResult::kStayOnFileName;
  }

  // A catalog location is kept in code page 437: a directory whose name has characters outside
  // it could only be recorded as some other directory.
  if (ctx.catalog != nullptr && platform::HasHostBytes(names.directory)) {
    ui::MessageBox(" Error! ",
                   "The directory of the image file has characters in its name that the catalog "
                   "cannot hold.  Please choose another directory than " +
                       platform::PathForDisplay(names.directory));
    return AcceptResult::kStayOnFileName;
  }

  std::string existing = env.FileExists(names.rif)   ? names.rif
                         : env.FileExists(names.zip) ? names.zip
                                                     : std::string();
  // Only "&Yes" overwrites: backing out of the box with Escape or its close symbol keeps the image.
  if (!existing.empty() &&
      ui::TextBox(" Warning! ", OverwriteQuestionText(existing), ui::BoxButtons::kYesNo,
                  {.scheme = ui::kGreyRaised,
                   .alignment = ui::Alignment::kLeft,
                   .explode_delay = ctx.settings.ExplodeDelay}) != 1) {
    return AcceptResult::kStayOnFileName;
  }

  if (!ui::InsertDiskettePrompt()) return AcceptResult::kStayOnFirstField;

  hide();
  // The read replaces an older ".RIF" only once the new image is whole, and a failed read leaves
  // nothing of its own: an older image of the name goes only when a new one stands in its place.
  disk::DiskContext dctx = DiskContextFor(ctx, io);
  const bool read =
      disk::ReadDiskToImage(dctx, fields->drive_letter, fields->disk_class, names.rif);
  if (read && fields->compress) {
    if (RunCompanion(env, ctx.home_directory, kCompanionCompress, names.zip, names.rif)) {
      // The image may be the diskette's only copy: it goes only once the archive holds it whole.
      if (!ArchiveHoldsImage(env, names.zip, names.rif)) {
        ui::MessageBox(" Error! ", ImageKeptText(names.rif, names.zip));
      } else {
        ImageSizes sizes =
            AddImageRecord(ctx, names.rif, true, fields->disk_class, &fields->record);
        ui::EraseFileReporting(env, names.rif);
        SignalDone(env, ctx.settings.BeepWhenDone);
        ShowImageCreated(ctx.settings, sizes, true);
      }
    }
  } else if (read) {
    // An archive of the name holds the older image the new plain one replaces.
    ui::EraseFileReporting(env, names.zip);
    ImageSizes sizes = AddImageRecord(ctx, names.rif, false, fields->disk_class, &fields->record);
    SignalDone(env, ctx.settings.BeepWhenDone);
    ShowImageCreated(ctx.settings, sizes, false);
  }

  ctx.working.record = fields->record;
  ctx.working.compress = fields->compress;
  ctx.working.image_path = fields->image_path;
  ctx.working.drive_letter = fields->drive_letter;
  ctx.working.disk_class = fields->disk_class;
  return AcceptResult::kClose;
}

void CopyDiskToFile(AppContext& ctx) {
  CopyDiskFields fields = CopyDiskFieldsFrom(ctx.working);
  fields.image_path = fields.image_path.substr(0, kImagePathCapacity);

  std::unique_ptr<ui::Dialog> dialog = ui::CreateOperationDialog(
      ui::Rect{5, 3, 76, 23}, " Copy Disk To File ",
      {.scheme = ui::kBlueRaised, .explode_delay = ctx.settings.ExplodeDelay});
  if (dialog == nullptr) return;
  ui::Dialog& d = *dialog;
  ui::SetFieldDelimiters(d, '[', ']');
  ui::AddCharField(d, "&Drive...........:", {.caption = {2, 2}, .field = {2, 21}}, "!",
                   kCopyDiskHelp, &fields.drive_letter, 'A', 'B');
  AddDiskTypeGroup(d, "Disk &Type.......:", {.caption = {3, 2}, .field = {3, 19}}, kCopyDiskHelp,
                   &fields.disk_class);
  ui::TextField& file_field =
      ui::AddTextField(d, "&File To Create..:", {.caption = {5, 2}, .field = {5, 21}}, '!', 50,
                       kImagePathCapacity, kCopyDiskHelp, &fields.image_path);
  ui::AddYesNoField(d, "C&ompress File?..:", {.caption = {7, 2}, .field = {7, 21}}, kCopyDiskHelp,
                    &fields.compress);
  for (int i = 0; i < 10; ++i) {
    std::string caption = i < 9 ? "Description # &" + std::to_string(i + 1) + ".:"
                                : std::string("Description #1&0.:");
    ui::AddTextField(d, caption, {.caption = {9 + i, 2}, .field = {9 + i, 21}}, 'X', 50,
                     kDescriptionCapacity, kCopyDiskHelp, &fields.record.descriptions[i]);
  }
  ui::AddPushButton(d, "O&k", {20, 22}, ui::kCmdSelect, ui::ButtonRole::kDefault, kCopyDiskHelp);
  ui::AddPushButton(d, "&Cancel", {20, 33}, ui::kCmdQuit, ui::ButtonRole::kNormal, kCopyDiskHelp);
  ui::AddPushButton(d, "C&lear", {20, 44}, kCmdClear, ui::ButtonRole::kNormal, kCopyDiskHelp);
  d.SetUserHook(ui::DialogArrowHook);
  if (ui::DialogFailed(d)) return;

  ScreenInteraction screen(ctx.version_text);
  for (;;) {
    int command = d.Run();
    if (command == kCmdClear) {
      ClearCopyDiskFields(ctx.settings, &fields);
      fields.image_path = fields.image_path.substr(0, kImagePathCapacity);
      d.ReloadFields();
      d.FocusFirst();
      continue;
    }
    if (command != ui::kCmdSelect) return;
    AcceptResult result = AcceptCopyDisk(
        ctx, screen, &fields, [&d] { d.ReloadFields(); }, [&d] { d.Erase(); });
    if (result == AcceptResult::kClose) return;
    d.ReloadFields();
    if (result == AcceptResult::kStayOnFileName) {
      d.FocusControl(&file_field);
    } else {
      d.FocusFirst();
    }
  }
}

}  // namespace ops
