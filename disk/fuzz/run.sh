#!/usr/bin/env bash
# Fuzzes the FAT12 reader (see scripts/fuzz.sh). Usage: disk/fuzz/run.sh [SECONDS] (default 300).
# Seed: disk/fuzz/corpus, the start of a formatted diskette holding nested directories, files and a
# deleted entry.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
exec "$source_dir/scripts/fuzz.sh" fat12_reader_fuzz "${1:-300}" "$source_dir/disk/fuzz/corpus"
