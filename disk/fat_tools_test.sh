#!/bin/bash
# Diskettes formatted by tarvolin-disk are FAT12 volumes that Debian's mtools and dosfstools read
# and write: every type, with and without a label, with a bad cluster, with files copied in and
# out. fsck.fat is run read-only (-n); its one complaint about these diskettes is expected: they
# carry no extended boot record, so it finds no boot-sector label (see ARCHITECTURE.md).
# Usage: fat_tools_test.sh PATH/TO/tarvolin-disk. Exits 77 (skipped) without mtools or dosfstools.
set -u
tool=$1
for program in mdir mcopy minfo fsck.fat; do
  if ! command -v "$program" >/dev/null; then
    echo "SKIP: $program is not installed"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

format() {  # format IMAGE TYPE [args...]
  local image=$1 type=$2
  shift 2
  : >"$image"
  TARVOLIN_DRIVE_A=$image TARVOLIN_DRIVE_A_TYPE=$type "$tool" format A "$type" "$@" ||
    fail "format $type $*"
}

# Only the expected remark may appear in fsck.fat's report.
check_fsck() {  # check_fsck IMAGE CLUSTERS USED
  local report
  report=$(fsck.fat -n "$1" 2>&1)
  local unexpected
  unexpected=$(grep -v -e '^fsck.fat ' -e "stored in boot sector" -e 'Auto-removing label' \
    -e 'Auto-copying volume label' -e '^Leaving filesystem unchanged.$' -e '^$' \
    -e "^$1: [0-9]* files, $3/$2 clusters$" <<<"$report")
  [[ -z $unexpected ]] || fail "fsck.fat on $1 reports: $unexpected"
  grep -q "^$1: [0-9]* files, $3/$2 clusters$" <<<"$report" || fail "fsck.fat counts: $report"
}

for entry in "360K 354 362496" "720K 713 730112" "1.2M 2371 1213952" "1.44M 2847 1457664"; do
  read -r type clusters bytes <<<"$entry"
  image=$work/d$type.img
  format "$image" "$type" --verify --label "disk ${type//./}"
  [[ $(stat -c %s "$image") -gt 0 ]] || fail "$type: empty diskette"
  listing=$(mdir -i "$image" :: 2>&1) || fail "$type: mdir failed: $listing"
  label=$(echo "DISK ${type//./}" | cut -c1-11)
  grep -q "Volume in drive : is $label" <<<"$listing" || fail "$type: label missing: $listing"
  grouped=$(sed ':a;s/\B[0-9]\{3\}\>/ &/;ta' <<<"$bytes")
  grep -q " $grouped bytes free" <<<"$listing" || fail "$type: free space is not $bytes: $listing"
  minfo -i "$image" :: | grep -q 'banner:"QWFMT1.2"' || fail "$type: OEM name"
  check_fsck "$image" "$clusters" 0

  # Files go in and come out intact.
  head -c 100000 /dev/urandom >"$work/payload"
  mcopy -i "$image" "$work/payload" ::PAYLOAD.BIN || fail "$type: mcopy in"
  mcopy -i "$image" ::PAYLOAD.BIN "$work/back" || fail "$type: mcopy out"
  cmp -s "$work/payload" "$work/back" || fail "$type: file changed on the diskette"
  rm -f "$work/back"
done

# Without a label the root directory is empty.
format "$work/nolabel.img" 1.44M
mdir -i "$work/nolabel.img" :: 2>&1 | grep -q "has no label" || fail "unlabelled diskette"
check_fsck "$work/nolabel.img" 2847 0

# A bad sector at cylinder 40 head 1 (sector 1463) costs one cluster.
echo 1463 >"$work/bad.img.bad"
format "$work/bad.img" 1.44M --verify
check_fsck "$work/bad.img" 2847 1
mdir -i "$work/bad.img" :: | grep -q "1 457 152 bytes free\|1457152 bytes free" ||
  fail "bad cluster not reserved: $(mdir -i "$work/bad.img" ::)"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "PASS: formatted diskettes read and written by mtools and dosfstools"
