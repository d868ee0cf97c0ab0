// Copy Disk To File.
#include "ops/copy_disk_to_file.h"

#include "catalog/catalog_store.h"
#include "disk/imaging.h"
#include "ops/companion.h"
#include "ops/disk_access.h"
#include "ops/erase_file.h"
#include "ops/image_names.h"
#include "ops/signal_done.h"
#include "ui/boxes.h"
#include "ui/toolkit/colors.h"

namespace ops {

namespace {

// Capacities of the record's name fields.
constexpr size_t kFileNameCapacity = 12;
constexpr size_t kLocationCapacity = 128;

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
  record->filename = (names.base + (compress ? ".ZIP" : ".RIF")).substr(0, kFileNameCapacity);
  record->location = names.directory.substr(0, kLocationCapacity);
  record->disk_type = disk_class;
  record->compressed = compress ? 1 : 0;
  platform::DateTime today = ctx.env->Now();
  record->date_added = catalog::DayNumber(today.year, today.month, today.day);
  if (ctx.catalog != nullptr) {
    ctx.catalog->record_buffer() = *record;
    bool added = ctx.catalog->Add();
    (void)added;  // the store has shown its own failure; the image stands either way
  }
  ImageSizes sizes;
  sizes.image = FileSizeOf(*ctx.env, names.rif);
  sizes.zip = FileSizeOf(*ctx.env, names.zip);
  return sizes;
}

void ShowImageCreated(const config::Settings& settings, const ImageSizes& sizes,
                      bool compressed) {
  std::string text = "The image file has been created successfully!\r\rImage File Size: " +
                     FormatSizePicture(sizes.image);
  if (compressed) text += "\rZip File Size..: " + FormatSizePicture(sizes.zip);
  ui::TextBox(" Complete ", text, ui::kGreyRaised, ui::kAlignLeft, 1, true, settings.ExplodeDelay,
              true, true);
}

AcceptResult AcceptCopyDisk(AppContext& ctx, disk::Interaction& ui, CopyDiskFields* fields,
                            const std::function<void()>& redraw,
                            const std::function<void()>& hide) {
  platform::Env& env = *ctx.env;
  if (fields->image_path.empty()) return AcceptResult::kClose;
  ImageNames names =
      ImageNamesFor(NormalizeImageName(fields->image_path, env.GetCurrentDirectory()));
  if (names.base.empty()) return AcceptResult::kClose;
  fields->image_path = names.rif;
  redraw();

  // A catalog location cannot hold a longer directory; a cut one would point nowhere.
  if (ctx.catalog != nullptr && names.directory.size() > kLocationCapacity) {
    ui::MessageBox(" Error! ", "The directory " + names.directory + " is longer than the " +
                                   std::to_string(kLocationCapacity) +
                                   " characters the catalog can hold.  Please choose a shorter "
                                   "path.");
    return AcceptResult::kStayOnFileName;
  }

  std::string existing = env.FileExists(names.rif)   ? names.rif
                         : env.FileExists(names.zip) ? names.zip
                                                     : std::string();
  if (!existing.empty() &&
      ui::TextBox(" Warning! ", OverwriteQuestionText(existing), ui::kGreyRaised, ui::kAlignLeft,
                  2, true, ctx.settings.ExplodeDelay, true, true) == 2) {
    return AcceptResult::kStayOnFileName;
  }

  if (!ui::InsertDiskettePrompt()) return AcceptResult::kStayOnFirstField;

  hide();
  EraseFileReporting(env, names.rif);
  EraseFileReporting(env, names.zip);

  disk::DiskContext dctx = DiskContextFor(ctx, ui);
  if (!disk::ReadDiskToImage(dctx, fields->drive_letter, fields->disk_class, names.rif)) {
    EraseFileReporting(env, names.rif);
  } else if (fields->compress) {
    if (RunCompanion(env, ctx.home_directory, kCompanionCompress, names.zip, names.rif)) {
      ImageSizes sizes = AddImageRecord(ctx, names.rif, true, fields->disk_class, &fields->record);
      EraseFileReporting(env, names.rif);
      SignalDone(env, ctx.settings.BeepWhenDone);
      ShowImageCreated(ctx.settings, sizes, true);
    }
  } else {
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

}  // namespace ops
