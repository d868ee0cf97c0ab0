#!/usr/bin/env bash
# Sets up, builds with the sanitizers, and runs every test: the unit tests through CTest, then the
# whole-program tests in a real terminal under tmux.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
export ASAN_OPTIONS=detect_leaks=1
ctest --test-dir build-test --output-on-failure -j2 --timeout 300
