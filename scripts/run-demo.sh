#!/usr/bin/env bash
# Sets up, builds and starts tarvolin on a demo home directory (demo/) whose drive A: holds a
# sample formatted diskette.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p demo
if [[ ! -s demo/DRIVEA.IMG ]]; then
  rm -f demo/DRIVEA.IMG
  mkfs.fat -C -n SAMPLE -F 12 demo/DRIVEA.IMG 1440 >/dev/null
  printf 'A sample diskette for Tarvolin.\r\n' > demo/README.TXT
  mcopy -i demo/DRIVEA.IMG demo/README.TXT ::README.TXT
  rm demo/README.TXT
fi
export TARVOLIN="$PWD/demo"
export TARVOLIN_DRIVE_A="$PWD/demo/DRIVEA.IMG"
exec build/bin/tarvolin
