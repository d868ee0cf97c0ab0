// The catalog's life in the running program: the store set up at start-up, an old catalog
// converted, the catalog opened (created when missing, its index rebuilt when the user agrees) and
// closed at exit, with the windows and messages the user sees along the way.
#pragma once

#include <memory>
#include <string>

#include "catalog/catalog_file.h"
#include "catalog/isam/fileblock.h"
#include "platform/env.h"

namespace catalog {

// The page buffer the store gets: the largest free block of memory less what the rest of the
// program keeps free. On this host memory is not one pool, so the block is taken as a fixed amount
// large enough for catalogs of any size a collection reaches.
inline constexpr int64_t kLargestFreeBlock = 8 * 1024 * 1024;
int64_t PageBufferBytes(int64_t largest_free_block);

// Shows "Initializing database manager...  Please wait." while the store is set up; a failure shows
// " Error! " / "Insufficient memory for page buffer." and ends the program (Terminate(1)).
std::unique_ptr<isam::Store> InitializeStore(platform::Env* env, int network_type);

// Converts a catalog of the old record layout in home (INIVersion "1.00" or "1.01") under the
// rebuild window; every record gets today as its date added. True on success, after the
// " Information " box naming version_number.
bool ConvertCatalog(isam::Store* store, const std::string& home, const CatalogOptions& options,
                    int32_t today, const std::string& version_number);

// Opens the catalog in home, creating it when TARVOLIN.DAT is missing and offering to rebuild a
// missing or outgrown index. Null when the catalog cannot be used (the reason was shown).
std::unique_ptr<CatalogFile> OpenCatalog(isam::Store* store, const std::string& home,
                                         const CatalogOptions& options);

// Closes the catalog at exit, retrying while another station holds a lock; failures are shown.
void CloseCatalog(std::unique_ptr<CatalogFile> catalog, const std::string& home);

// " Isam Error # <code> " with the store's message for code.
void ShowIsamError(int code);

}  // namespace catalog
