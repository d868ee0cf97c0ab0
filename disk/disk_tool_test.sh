#!/bin/bash
# tarvolin-disk on a bad day: every failing read, write and format ends, within moments, with a
# message on standard error and status 1; a failed read leaves nothing at its target, and a file
# that stood there before stays whole; a volume label DOS cannot hold is refused, and one it can is
# stored in code page 437 (judged by mtools too).
# Usage: disk_tool_test.sh PATH/TO/tarvolin-disk. Exits 77 (skipped) without mkfs.fat.
set -u
tool=$1
if ! command -v mkfs.fat >/dev/null; then
  echo "SKIP: mkfs.fat is not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

pass() { echo "PASS: $1"; }
fail() {
  echo "FAIL: $1"
  head -n 5 "$work/err" | sed 's/^/  stderr: /'
  failures=$((failures + 1))
}

# expect_failure NAME MESSAGE COMMAND...: the command ends within 20 s with status 1 and MESSAGE
# among its standard error lines.
expect_failure() {
  local name=$1 message=$2
  shift 2
  timeout 20 "$@" >/dev/null 2>"$work/err" </dev/null
  local status=$?
  if ((status == 124)); then
    fail "$name: still running after 20 s"
  elif ((status != 1)); then
    fail "$name: status $status"
  elif ! grep -qxF -- "$message" "$work/err"; then
    fail "$name: no \"$message\""
  else
    pass "$name"
  fi
}

mkfs.fat -C -n SOURCE -F 12 "$work/source.img" 1440 >/dev/null
cp "$work/source.img" "$work/DISK1.RIF"

# Writing, answering Yes to formatting.
expect_failure "write, no diskette" "Write Error!: Disk timed out" \
  env TARVOLIN_DRIVE_A="$work/none.img" "$tool" write A 1.44M "$work/DISK1.RIF" --format
: >"$work/protected.img"
chmod a-w "$work/protected.img"
expect_failure "write, write-protected blank diskette" "Format Failed!: Disk write protected" \
  env TARVOLIN_DRIVE_A="$work/protected.img" "$tool" write A 1.44M "$work/DISK1.RIF" --format
cp "$work/source.img" "$work/badboot.img"
echo 1 >"$work/badboot.img.bad"
expect_failure "write, unreadable boot sector" "Write Error!: Uncorrectable CRC error" \
  env TARVOLIN_DRIVE_A="$work/badboot.img" "$tool" write A 1.44M "$work/DISK1.RIF" --format
expect_failure "write, unreadable boot sector, verified format" "Format Failed!: Disk bad" \
  env TARVOLIN_DRIVE_A="$work/badboot.img" "$tool" write A 1.44M "$work/DISK1.RIF" --format \
  --verify

# Volume labels: refused as DOS FORMAT refuses them, and kept in code page 437.
: >"$work/label.img"
expect_failure "format, label with a character DOS refuses" \
  'Error!: The character "*" is not allowed in a volume label.' \
  env TARVOLIN_DRIVE_A="$work/label.img" "$tool" format A 1.44M --label "DISK*1"
expect_failure "format, label outside code page 437" \
  "Error!: The volume label €URO has characters a DOS label cannot hold." \
  env TARVOLIN_DRIVE_A="$work/label.img" "$tool" format A 1.44M --label "€URO"
if [[ -s $work/label.img ]]; then fail "format: a refused label still formatted the diskette"; fi
if TARVOLIN_DRIVE_A="$work/label.img" "$tool" format A 1.44M --label "Äpfel" 2>"$work/err" &&
  [[ $(od -An -tx1 -j $((19 * 512)) -N 12 "$work/label.img" | tr -d ' \n') == \
    8e5046454c20202020202008 ]] &&
  MTOOLS_SKIP_CHECK=1 mlabel -s -i "$work/label.img" :: | grep -q "PFEL"; then
  pass "format, label in code page 437"
else
  fail "format, label in code page 437"
fi

# Reading.
expect_failure "read, no diskette" "Error!: Disk timed out" \
  env TARVOLIN_DRIVE_A="$work/none.img" "$tool" read A 1.44M "$work/NEW.RIF"
if [[ -e $work/NEW.RIF ]]; then fail "read, no diskette: an image was left"; fi
cp "$work/source.img" "$work/badtrack.img"
echo 999 >"$work/badtrack.img.bad"
expect_failure "read, bad sector on track 55" "Error!: Uncorrectable CRC error" \
  env TARVOLIN_DRIVE_A="$work/badtrack.img" "$tool" read A 1.44M "$work/NEW.RIF"
if [[ -e $work/NEW.RIF ]]; then fail "read, bad sector: a partial image was left"; fi
echo "older image" >"$work/OLD.RIF"
expect_failure "read over an older image, bad sector" "Error!: Uncorrectable CRC error" \
  env TARVOLIN_DRIVE_A="$work/badtrack.img" "$tool" read A 1.44M "$work/OLD.RIF"
if [[ $(cat "$work/OLD.RIF") != "older image" ]]; then fail "read: the older image was lost"; fi
if ls "$work" | grep -qv -e '\.img' -e '\.RIF$' -e '^err$'; then
  fail "read: files left beside the target: $(ls "$work")"
fi

# And a read that works replaces the older image.
if TARVOLIN_DRIVE_A="$work/source.img" "$tool" read A 1.44M "$work/OLD.RIF" 2>"$work/err" &&
  cmp -s "$work/source.img" "$work/OLD.RIF"; then
  pass "read replaces an older image"
else
  fail "read replaces an older image"
fi

exit $((failures ? 1 : 0))
