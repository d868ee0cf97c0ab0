// The disk engine's context for one operation of the program.
#pragma once

#include "disk/disk_context.h"
#include "ops/app_context.h"

namespace ops {

// The engine context over the program's drives, reporting through io.
inline disk::DiskContext DiskContextFor(AppContext& ctx, disk::Interaction& io) {
  return disk::DiskContext{*ctx.env, *ctx.drives, io, {}};
}

}  // namespace ops
