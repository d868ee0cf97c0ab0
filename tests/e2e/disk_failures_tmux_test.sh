#!/usr/bin/env bash
# Every way a diskette can fail the three imaging commands, walked in a real terminal over virtual
# diskettes: no diskette, a blank one, a write-protected one, one of a type the drive cannot take,
# one that is not a DOS diskette. Each case keeps one capture of the screen, checked for the
# message that names the failure, and the program must come back to its menu.
source "$(dirname "$0")/tmux_lib.sh"
program=$1
home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT
mkfs.fat -C -n SOURCE -F 12 "$home/DISK1.RIF" 1440 >/dev/null
printf 'INIVersion=1.14\r\nExplodeDelay=0\r\nBeepWhenDone=FALSE\r\n' > "$home/TARVOLIN.INI"
a=$home/A.IMG
b=$home/B.IMG

# A: is a 1.44M drive, B: a 720K drive.
start_app "$program" "$home" "TARVOLIN_DRIVE_A=$a" "TARVOLIN_DRIVE_B=$b" "TARVOLIN_DRIVE_B_TYPE=720K"
wait_for "Version 1.14"
keys Escape
wait_for "Exit Tarvolin"

# diskette FILE KIND: puts a diskette of that kind in the drive whose file is FILE.
diskette() {
  rm -f "$1"
  case $2 in
    none) ;;
    blank) : >"$1" ;;
    protected) : >"$1"; chmod a-w "$1" ;;
    dos) cp "$home/DISK1.RIF" "$1" ;;
    foreign) head -c 1474560 /dev/zero >"$1" ;;
  esac
}

# shows CASE TEXT: waits for TEXT, keeps one capture of the screen for the case (printed with the
# test's output) and checks that the capture holds TEXT.
shows() {
  wait_for "$2" >/dev/null || true
  local capture
  capture=$(screen)
  echo "--- $1"
  echo "$capture"
  check "$1: the screen says \"$2\"" grep -qF -- "$2" <<<"$capture"
}

# back CASE CAPTION: the operation's dialog (which shows CAPTION) is gone and the menu is back.
back() {
  check "$1: the dialog is gone" wait_gone "$2"
  check "$1: back at the menu" wait_for "Exit Tarvolin"
}

# start KEY CAPTION [KEYS...]: opens the operation of menu KEY, waits for its dialog, types KEYS,
# chooses O&k and O&k at the insert prompt.
start() {
  local key=$1 caption=$2
  shift 2
  keys "$key"
  wait_for "$caption"
  (($#)) && keys "$@"
  keys Enter
  wait_for "Insert a diskette and press Ok"
  keys Enter
}

# --- Copy File To Disk ---------------------------------------------------------------------------
# "&No" at " Another Copy? " after each.
another_no() { wait_for "Do you want to make another copy" && keys Enter; }

diskette "$a" none
start f "File To Read" -l "disk1"
shows "write, no diskette" "Disk timed out"
keys Enter
another_no
back "write, no diskette" "File To Read"

diskette "$a" blank
start f "File To Read"
shows "write, blank diskette, not formatted" "This disk is not formatted.  Do you wish to format it now?"
keys n
another_no
back "write, blank diskette, not formatted" "File To Read"

diskette "$a" protected
start f "File To Read"
wait_for "This disk is not formatted."
keys y
shows "write, write-protected diskette" "Disk write protected"
keys Enter
another_no
back "write, write-protected diskette" "File To Read"

diskette "$b" blank
start f "File To Read" Tab b
wait_for "This disk is not formatted."
keys y
shows "write, 1.44M into a 720K drive" "Invalid drive or type"
keys Enter
another_no
back "write, 1.44M into a 720K drive" "File To Read"

# --- Copy Disk To File (the drive letter B: is remembered) ----------------------------------------
diskette "$b" dos
start d "File To Create" Tab Tab -l "new1"
shows "read, 1.44M diskette in a 720K drive" "Address mark not found"
keys Enter
back "read, 1.44M diskette in a 720K drive" "File To Create"

diskette "$a" none
start d "File To Create" a
shows "read, no diskette" "Disk timed out"
keys Enter
back "read, no diskette" "File To Create"

diskette "$a" blank
start d "File To Create"
shows "read, blank diskette" "Address mark not found"
keys Enter
back "read, blank diskette" "File To Create"

diskette "$a" foreign
start d "File To Create"
shows "read, not a DOS diskette" "The diskette in drive A: is not a DOS diskette!"
keys Enter
back "read, not a DOS diskette" "File To Create"
check "no image is left by the failed reads" bash -c "! ls '$home' | grep -qi new1"

# --- Format A Diskette --------------------------------------------------------------------------
diskette "$a" none
start t "Volume Label"
shows "format, no diskette" "Disk timed out"
keys Enter
back "format, no diskette" "Volume Label"

diskette "$a" protected
start t "Volume Label"
shows "format, write-protected diskette" "Disk write protected"
keys Enter
back "format, write-protected diskette" "Volume Label"

diskette "$b" blank
start t "Volume Label" b
shows "format, 1.44M in a 720K drive" "Invalid drive or type"
keys Enter
back "format, 1.44M in a 720K drive" "Volume Label"

keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
status=$(wait_exit)
check "orderly exit" test "$status" = 0
finish
