#!/usr/bin/env bash
# Builds the archive-reader fuzz target with clang (ASan + UBSan + libFuzzer) and runs it.
# Usage: compressor/fuzz/run.sh [SECONDS]   (default 300)
# New inputs go to a scratch corpus (kept when TARVOLIN_FUZZ_CORPUS names a directory); the seeds
# in compressor/fuzz/corpus and, when present, the legacy samples in ../shared/testdata/zip-legacy
# are read but never written. Crash inputs are left in the current directory (crash-*, timeout-*,
# oom-*) and the script fails.
set -euo pipefail
seconds=${1:-300}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVOLIN_FUZZ_BUILD:-$source_dir/build-fuzz}
"$source_dir/scripts/install-packages.sh" cmake ninja-build clang libclang-rt-14-dev zlib1g-dev libdeflate-dev

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTARVOLIN_FUZZ=ON -DTARVOLIN_SANITIZE=ON -DTARVOLIN_TESTS=OFF >/dev/null
cmake --build "$build" --target zip_reader_fuzz
binary=$(find "$build" -type f -name zip_reader_fuzz -perm -u+x | head -n 1)

if [ -n "${TARVOLIN_FUZZ_CORPUS:-}" ]; then
  work=$TARVOLIN_FUZZ_CORPUS
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
seeds=("$source_dir/compressor/fuzz/corpus")
legacy="$source_dir/../shared/testdata/zip-legacy"
[ -d "$legacy" ] && seeds+=("$legacy")

"$binary" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work" "${seeds[@]}"
echo "corpus grew to $(ls "$work" | wc -l) new inputs"
