// What the catalog's windows (Database Management, its search and change-location commands, and
// the browse list they start) need from the running program.
#pragma once

#include <functional>
#include <string>

#include "catalog/catalog_store.h"

namespace catalog {

inline constexpr int kDatabaseHelp = 14;

struct CatalogWindowContext {
  CatalogStore& store;
  std::string home_directory;  // HomeDirectory, the preset of the change-location dialog
  int explode_delay = 0;       // ExplodeDelay
  int refresh_ms = 0;          // the browse list's refresh period on a network; 0 elsewhere
};

// The Search For Record dialog and its result list. hide and show take the Database Management
// window off the screen while the list runs and bring it back.
void SearchRecords(CatalogWindowContext& ctx, const std::function<void()>& hide,
                   const std::function<void()>& show);

// The bulk change of the location field of every record, after its dialog and warning.
void ChangeLocationOfAllRecords(CatalogWindowContext& ctx);

// The Database Management window, until the user leaves it; it opens on record show_ref when
// that is given and can be read, else on the first record.
void DatabaseManagement(CatalogWindowContext& ctx, int32_t show_ref = 0);

}  // namespace catalog
