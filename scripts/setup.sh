#!/usr/bin/env bash
# Installs what the build needs (Debian packages) and builds the project.
#
#   scripts/setup.sh                 release build in build/
#   scripts/setup.sh --test          sanitizer build with tests in build-test/
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config python3 libncurses-dev zlib1g-dev libdeflate-dev
          libgtest-dev libgmock-dev tmux nasm dosfstools mtools zip unzip)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(qemu-system-x86)
fi
scripts/install-packages.sh "${packages[@]}"

if [[ "${1:-}" == "--test" ]]; then
  # The kernel, floppy driver and busybox the kernel floppy test boots in qemu.
  disk/drives/kernel_test/fetch_kernel.sh
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVOLIN_SANITIZE=ON >/dev/null
  cmake --build build-test
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOLIN_TESTS=OFF >/dev/null
  cmake --build build
fi
