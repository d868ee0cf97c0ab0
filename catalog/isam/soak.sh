#!/bin/sh
# The long runs of the store's tests: the model test at 100,000 operations (the unit-test run
# does 10,000) and the crash loops, with power cuts keeping a random part of what was not synced
# under 2 x 170 seeds in the save-mode loops and 68 in each of the rebuild and reorganization
# loops (about 110,000 cut points; the unit-test run does about 5,800).
# Usage: catalog/isam/soak.sh [BUILD_DIR] [STEPS] [SEEDS]
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build-soak}
steps=${2:-100000}
seeds=${3:-170}
if [ ! -x "$build/bin/isam_test" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DTARVOLIN_SANITIZE=ON >/dev/null
  cmake --build "$build" --target isam_test
fi
TARVOLIN_MODEL_STEPS=$steps TARVOLIN_CUT_SEEDS=$seeds "$build/bin/isam_test" \
  --gtest_filter='ModelTest.*:CrashTest.*:PowerCutTest.*:RestructureCutTest.*'
