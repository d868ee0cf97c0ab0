// The program-wide state as the catalog's windows see it.
#include "ops/app_context.h"

#include "catalog/browse_list.h"

namespace ops {

catalog::CatalogWindowContext CatalogWindows(const AppContext& ctx) {
  bool network = ctx.settings.NetworkType != config::kNoNet;
  return catalog::CatalogWindowContext{
      .store = *ctx.catalog,
      .home_directory = ctx.home_directory,
      .explode_delay = ctx.settings.ExplodeDelay,
      .refresh_ms = network ? catalog::RefreshPeriodMs(ctx.settings.RefreshDelay) : 0,
  };
}

}  // namespace ops
