// The contents index in the program's windows: indexing a newly added image under a one-line
// "please wait" window, and Find File In Images (its dialog, the list of the files found, and
// Database Management on the image of the one chosen).
#pragma once

#include <string>
#include <vector>

#include "catalog/catalog_windows.h"
#include "catalog/contents_index.h"
#include "platform/env.h"

namespace catalog {

inline constexpr int kFindInImagesHelp = 18;

// Indexes the files on the image of the store's current record (the one just added) while
// "Indexing the files on the image.  Please wait..." shows. Nothing is shown when it fails: the
// record and the image stand whatever happens here, and tarvolin-catalog scan indexes the image
// later. True when the image's files are in the index.
bool IndexCurrentImage(platform::Env* env, CatalogStore& store);

// The list's lines: the column header and the line of one match.
std::string FoundFilesHeader();
std::string FoundFileLine(const ImageFileMatch& match);

// The Find File In Images dialog, then the files found in a browse list; Enter on one shows its
// image's record in Database Management and comes back to the list.
void FindFileInImages(CatalogWindowContext& ctx);

}  // namespace catalog
