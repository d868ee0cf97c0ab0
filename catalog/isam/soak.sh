#!/bin/sh
# The long runs of the store's tests: the model test at 100,000 operations (the unit-test run
# does 10,000) and the crash loops. Usage: catalog/isam/soak.sh [BUILD_DIR] [STEPS]
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build-soak}
steps=${2:-100000}
if [ ! -x "$build/bin/isam_test" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DTARVOLIN_SANITIZE=ON >/dev/null
  cmake --build "$build" --target isam_test
fi
TARVOLIN_MODEL_STEPS=$steps "$build/bin/isam_test" --gtest_filter='ModelTest.*:CrashTest.*'
