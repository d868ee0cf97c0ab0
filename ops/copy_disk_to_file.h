// Copy Disk To File: the dialog that reads a diskette into an image file, compresses it when
// asked, records it in the catalog and reports the sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "catalog/catalog_record.h"
#include "disk/interaction.h"
#include "ops/accept_result.h"
#include "ops/app_context.h"

namespace ops {

// Runs the dialog until it closes. Called by the main menu.
void CopyDiskToFile(AppContext& ctx);

// What the dialog edits: copies of the five remembered values. The descriptions are edited in
// record, which stands for the catalog's current record.
struct CopyDiskFields {
  char drive_letter = 'A';
  disk::DiskClass disk_class = 0;
  std::string image_path;  // as typed; the ".RIF" name after "O&k"
  bool compress = false;
  catalog::CatalogRecord record;
};

// The fields as the dialog opens: everything from ctx.working.
CopyDiskFields CopyDiskFieldsFrom(const WorkingParams& working);
// "C&lear": compress, image path, drive and class from the settings; the record's filename,
// location and ten descriptions emptied.
void ClearCopyDiskFields(const config::Settings& settings, CopyDiskFields* fields);

// The "O&k" steps. redraw shows the ".RIF" name put into the field; hide takes the dialog off the
// screen before the diskette is read. A directory longer than a catalog location holds is refused
// (with the dialog kept open) before anything is asked or erased, when a catalog is open.
AcceptResult AcceptCopyDisk(AppContext& ctx, disk::Interaction& io, CopyDiskFields* fields,
                            const std::function<void()>& redraw, const std::function<void()>& hide);

// The sizes the completion box reports, measured before the ".RIF" image is erased.
struct ImageSizes {
  uint64_t image = 0;
  uint64_t zip = 0;
};

// Fills record for the image rif (filename with ".ZIP" or ".RIF", location, type, compressed
// flag, today's date; the descriptions as they are), adds it to the catalog when one is open, and
// measures both files.
ImageSizes AddImageRecord(AppContext& ctx, const std::string& rif, bool compress,
                          disk::DiskClass disk_class, catalog::CatalogRecord* record);

// The completion box " Complete " with the image size and, when compressed, the archive size.
void ShowImageCreated(const config::Settings& settings, const ImageSizes& sizes, bool compressed);

// The text of the overwrite question for an existing image or archive.
std::string OverwriteQuestionText(const std::string& existing);

}  // namespace ops
