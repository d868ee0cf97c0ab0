#!/usr/bin/env bash
# Builds one libFuzzer target with clang (ASan + UBSan) and runs it for a while.
# Usage: scripts/fuzz.sh TARGET SECONDS SEED_DIR...
# New inputs go to a scratch corpus (kept when TARVOLIN_FUZZ_CORPUS names a directory); the seed
# directories are read but never written. Crash inputs are left in the current directory (crash-*,
# timeout-*, oom-*) and the script fails.
set -euo pipefail
target=$1
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVOLIN_FUZZ_BUILD:-$source_dir/build-fuzz}
"$source_dir/scripts/install-packages.sh" cmake ninja-build clang libclang-rt-14-dev zlib1g-dev libdeflate-dev

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTARVOLIN_FUZZ=ON -DTARVOLIN_SANITIZE=ON -DTARVOLIN_TESTS=OFF >/dev/null
cmake --build "$build" --target "$target"
binary=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)

if [ -n "${TARVOLIN_FUZZ_CORPUS:-}" ]; then
  work=$TARVOLIN_FUZZ_CORPUS
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

"$binary" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work" "$@"
echo "corpus grew to $(ls "$work" | wc -l) new inputs"
