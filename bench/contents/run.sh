#!/bin/sh
# Builds the contents index benchmark (release, no sanitizers) and runs it beside SQLite.
# Usage: bench/contents/run.sh [IMAGES [FILES [DURABLE [CACHE_MB]]]]   (defaults: 20,000 images of
# 50 files, 100 durable images, a 64 MB page buffer for the store and the same cache for SQLite)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-bench-isam
"$root/scripts/install-packages.sh" libbenchmark-dev libsqlite3-dev
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOLIN_BENCH=ON \
  -DTARVOLIN_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_contents >/dev/null
work=$(mktemp -d "${TMPDIR:-/var/tmp}/tvbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bin/bench_contents" "$work" "${1:-20000}" "${2:-50}" "${3:-100}" "${4:-64}"
