#!/usr/bin/env bash
# Builds the FAT12 reader's fuzz target with clang (ASan + UBSan + libFuzzer) and runs it.
# Usage: disk/fuzz/run.sh [SECONDS]   (default 300)
# New inputs go to a scratch corpus (kept when TARVOLIN_FUZZ_CORPUS names a directory); the seed
# in disk/fuzz/corpus (the start of a formatted diskette holding nested directories, files and a
# deleted entry) is read but never written. Crash inputs are left in the current directory
# (crash-*, timeout-*, oom-*) and the script fails.
set -euo pipefail
seconds=${1:-300}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVOLIN_FUZZ_BUILD:-$source_dir/build-fuzz}
"$source_dir/scripts/install-packages.sh" cmake ninja-build clang libclang-rt-14-dev zlib1g-dev libdeflate-dev

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTARVOLIN_FUZZ=ON -DTARVOLIN_SANITIZE=ON -DTARVOLIN_TESTS=OFF >/dev/null
cmake --build "$build" --target fat12_reader_fuzz
binary=$(find "$build" -type f -name fat12_reader_fuzz -perm -u+x | head -n 1)

if [ -n "${TARVOLIN_FUZZ_CORPUS:-}" ]; then
  work=$TARVOLIN_FUZZ_CORPUS
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

"$binary" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work" "$source_dir/disk/fuzz/corpus"
echo "corpus grew to $(ls "$work" | wc -l) new inputs"
