// The Upgrade Program of the Utilities menu: moves an installation of Tarvola, the program
// Tarvolin replaces, over to Tarvolin.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "catalog/catalog_store.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "platform/env.h"

namespace upgrade {

inline constexpr int kHelpUpgradeProgram = 15;

// What the upgrade works on: the run's settings and its catalog, which it closes before the
// predecessor's files take the catalog's place and opens again afterwards.
struct UpgradeContext {
  platform::Env* env = nullptr;
  std::string home_directory;  // HomeDirectory, ending in a separator
  const config::SettingsFile* settings_file = nullptr;
  const config::Settings* settings = nullptr;
  isam::Store* store = nullptr;
  std::unique_ptr<catalog::CatalogStore>* catalog = nullptr;
  // Why the catalog is not available after it was opened again, when it is not.
  std::string* catalog_unavailable = nullptr;
  int32_t today = 0;           // day number, the date of records converted
  std::string version_number;  // "1.14", named in the conversion's message
};

// The dialog " Upgrade Tarvola To Tarvolin "; O&k removes the old SET statement and takes over the
// old database files, as chosen, and closes the dialog whatever came of it.
void UpgradeProgram(const UpgradeContext& context);

// The steps O&k runs. The predecessor's files are taken over only when all four are there and
// every one can be moved; otherwise " Error! " says why and nothing changes. A move that fails
// halfway says which files moved, then ends the program with the run-time error report; a catalog
// in the old layout that cannot be converted ends it too.
void RunUpgrade(const UpgradeContext& context, const std::string& old_path,
                const std::string& new_path, bool remove_set_statement, bool use_old_files);

}  // namespace upgrade
