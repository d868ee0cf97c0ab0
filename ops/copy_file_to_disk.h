// Copy File To Disk: the dialog that writes an image (".RIF", or a ".ZIP" expanded for the
// purpose) onto as many diskettes as the user wants.
#pragma once

#include <functional>
#include <string>

#include "disk/interaction.h"
#include "ops/accept_result.h"
#include "ops/app_context.h"

namespace ops {

// Runs the dialog until it closes. Called by the main menu.
void CopyFileToDisk(AppContext& ctx);

// What the dialog edits: copies of the remembered image path, drive and class; verify starts as
// yes at every opening.
struct CopyFileFields {
  std::string image_path;  // as typed
  char drive_letter = 'A';
  disk::DiskClass disk_class = 0;
  bool verify = true;
};

// The "O&k" steps. The drive, class and typed name go to ctx.working first. The image is the
// ".RIF" of the normalized name, else the ".ZIP", which the companion expands; the copies are
// written with WriteCopies; an expanded ".RIF" is erased afterwards however the copies ended, and
// also when the expansion failed and left one behind (a damaged archive can leave a complete but
// corrupt image, which a later copy would otherwise write without a word). redraw is called once
// the names are known.
AcceptResult AcceptCopyFile(AppContext& ctx, disk::Interaction& io, const CopyFileFields& fields,
                            const std::function<void()>& redraw);

// The catalog's pick of an image for "&Browse": the full path of the chosen record (location
// with a separator, then filename), or "" when nothing was chosen. Without an open catalog the
// user is told that it is not available.
std::string BrowseForImage(AppContext& ctx);

// Writes diskettes from the image at rif: the insert-diskette prompt (Cancel: the dialog stays
// open), WriteImageToDisk, the completion signal and " Another Copy? ", until the answer is not
// "&Yes" (then the dialog closes).
AcceptResult WriteCopies(AppContext& ctx, disk::Interaction& io, const std::string& rif,
                         char drive_letter, disk::DiskClass disk_class, bool verify);

}  // namespace ops
