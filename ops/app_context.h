// What the imaging operations work with: the program-wide state made at start-up.
//
// The main program fills one AppContext after reading the settings and opening the catalog, and
// hands it to each operation the menu starts. It owns nothing but the remembered dialog values;
// everything it points at outlives it.
#pragma once

#include <string>

#include "catalog/catalog_windows.h"
#include "config/settings.h"
#include "disk/disk_drive.h"
#include "ops/working_params.h"
#include "platform/env.h"
#include "platform/version.h"

namespace ops {

struct AppContext {
  platform::Env* env = nullptr;
  std::string home_directory;  // HomeDirectory, ending in a separator
  config::Settings& settings;
  WorkingParams working;  // seeded with SeedWorkingParams
  disk::DiskDrives* drives = nullptr;
  // The open catalog, or null when none could be opened: images are still made, no record is
  // added (the user is told so, with catalog_unavailable), and browsing says the catalog is not
  // available.
  catalog::CatalogStore* catalog = nullptr;
  std::string version_text = platform::kVersionText;  // VersionText, shown in the progress window
  // Without a catalog: why, in a few plain words ("the catalog is held by another program").
  std::string catalog_unavailable;
};

// What the catalog's windows need, for the open catalog (ctx.catalog must not be null): the browse
// list refreshes itself on a network every RefreshDelay seconds.
catalog::CatalogWindowContext CatalogWindows(const AppContext& ctx);

}  // namespace ops
