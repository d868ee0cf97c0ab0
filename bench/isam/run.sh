#!/bin/sh
# Builds the catalog store benchmarks (release, no sanitizers) and runs them beside SQLite: the
# store's operations, then the browse list paging through a 100,000-record catalog.
# Usage: bench/isam/run.sh [DURABLE_ADDS [CACHE_MB,...]]   (defaults: 300 durable adds per size,
# page buffers of 1, 4 and 64 MB for the store and the same page caches for SQLite; the browse
# list with the largest)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-bench-isam
"$root/scripts/install-packages.sh" libbenchmark-dev libsqlite3-dev
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOLIN_BENCH=ON \
  -DTARVOLIN_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_isam bench_browse >/dev/null
work=$(mktemp -d "${TMPDIR:-/var/tmp}/tvbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
budgets=${2:-1,4,64}
"$build/bin/bench_isam" "$work" "${1:-300}" "$budgets"
"$build/bin/bench_browse" "$work" 100000 "${budgets##*,}"
