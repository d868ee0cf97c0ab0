#!/usr/bin/env bash
# Fuzzes the archive reader (see scripts/fuzz.sh). Usage: compressor/fuzz/run.sh [SECONDS]
# (default 300). Seeds: compressor/fuzz/corpus and, when present, the legacy samples in
# ../shared/testdata/zip-legacy.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
seeds=("$source_dir/compressor/fuzz/corpus")
legacy="$source_dir/../shared/testdata/zip-legacy"
[ -d "$legacy" ] && seeds+=("$legacy")
exec "$source_dir/scripts/fuzz.sh" zip_reader_fuzz "${1:-300}" "${seeds[@]}"
