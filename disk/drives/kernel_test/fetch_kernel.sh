#!/usr/bin/env bash
# Fetches what the kernel floppy test boots: Debian's kernel (the package linux-image-amd64 points
# at), its floppy and FAT modules, and busybox-static, through apt-get download (nothing is
# installed on the host). They are unpacked into DIR (default ~/.cache/tarvolin/kernel):
#   DIR/vmlinuz, DIR/modules/*.ko, DIR/busybox
# Usage: fetch_kernel.sh [DIR]. Does nothing when DIR already holds them.
set -euo pipefail
dir=${1:-${TARVOLIN_KERNEL_DIR:-$HOME/.cache/tarvolin/kernel}}
modules=(drivers/block/floppy.ko fs/fat/fat.ko fs/fat/msdos.ko fs/nls/nls_cp437.ko)
if [[ -f $dir/vmlinuz && -x $dir/busybox && -f $dir/modules/msdos.ko ]]; then
  exit 0
fi
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/ {print $2; exit}'
}
kernel=$(kernel_package)
if [[ -z $kernel ]]; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  kernel=$(kernel_package)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 1777 "$work"  # apt's download user writes there
(cd "$work" && apt-get download -qq "$kernel" busybox-static)
mkdir -p "$dir/modules" "$work/x"
dpkg-deb --fsys-tarfile "$work"/linux-image-*.deb |
  tar -x -C "$work/x" --wildcards './boot/vmlinuz-*' \
    "${modules[@]/#/./lib/modules/*/kernel/}"
dpkg-deb -x "$work"/busybox-static_*.deb "$work/x"
cp "$work"/x/boot/vmlinuz-* "$dir/vmlinuz"
for m in "${modules[@]}"; do
  cp "$work"/x/lib/modules/*/kernel/"$m" "$dir/modules/"
done
cp "$work/x/bin/busybox" "$dir/busybox"
echo "$kernel" >"$dir/VERSION"
