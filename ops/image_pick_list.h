// Picking an image from the catalog: a list of every record in filename order, for the "&Browse"
// button of Copy File To Disk.
#pragma once

#include <string>

#include "catalog/catalog_file.h"

namespace ops {

// Shows the records of catalog in filename order (filename, then location) in a list titled
// " Search For Filename " and lets the user pick one. Returns the picked image's full path (the
// location with a separator added when missing, then the filename), or "" when the user closed
// the list. An empty catalog is said so in a box. Keys: the arrows, PgUp, PgDn, Home, End and
// Ctrl+PgUp/PgDn move; a letter goes to the first filename beginning with it; Enter picks; Escape
// or the close symbol closes; F1 shows help topic help_index. A click highlights a line, a click
// on the highlighted line picks it.
std::string PickImageFromCatalog(catalog::CatalogFile& catalog, int help_index);

}  // namespace ops
