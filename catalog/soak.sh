#!/bin/sh
# The long run of the multi-station test: four processes per network type and mode, each doing
# STEPS mixed operations on one catalog (the unit-test run does 250).
# Usage: catalog/soak.sh [BUILD_DIR] [STEPS]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-soak}
steps=${2:-5000}
if [ ! -x "$build/bin/stations_test" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DTARVOLIN_SANITIZE=ON >/dev/null
  cmake --build "$build" --target stations_test
fi
TARVOLIN_STATION_OPS=$steps "$build/bin/stations_test"
