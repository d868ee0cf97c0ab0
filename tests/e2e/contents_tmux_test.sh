#!/usr/bin/env bash
# Which diskette held that file? Three diskettes (filled by mtools) are copied to images through
# Copy Disk To File in a real terminal, the third kept compressed; Find File In Images then names
# the right one and opens its record in Database Management, and tarvolin-catalog finds files by
# name and by duplicate, its CRC-32 checked against Python's zlib.
source "$(dirname "$0")/tmux_lib.sh"
program=$1
tool=$2
home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT
export MTOOLS_SKIP_CHECK=1
work=$home/work
mkdir "$work"
printf 'The prime sieve, 1991.\r\n' > "$work/PRIME.EXE"
printf 'Chapter 1\r\n' > "$work/THESIS.DOC"
printf 'Remember the milk.\r\n' > "$work/NOTES.TXT"
for n in 1 2 3; do mkfs.fat -C -n "DISK$n" -F 12 "$work/D$n.IMG" 1440 >/dev/null; done
mcopy -i "$work/D1.IMG" "$work/PRIME.EXE" "$work/THESIS.DOC" ::
mmd -i "$work/D2.IMG" ::GAMES
mcopy -i "$work/D2.IMG" "$work/PRIME.EXE" ::GAMES/PRIME.EXE
mcopy -i "$work/D3.IMG" "$work/NOTES.TXT" ::
printf 'INIVersion=1.14\r\nExplodeDelay=0\r\nDefaultCompression=FALSE\r\n' > "$home/TARVOLIN.INI"

start_app "$program" "$home" "TARVOLIN_DRIVE_A=$home/DRIVEA.IMG"
wait_for "Version 1.14"
keys Escape
wait_for "Copy Disk To File"

# Backspaces that take n characters off the end of a field.
erase() { local i; for ((i = 0; i < $1; i++)); do keys BSpace; done; }

# Copies diskette n to DISKn, compressed when asked, with its first description line. The dialog
# shows the last copy's values: the name (9 characters) and the last description go first.
last_description=""
copy_disk() {
  local n=$1 compress=$2 description=$3
  cp "$work/D$n.IMG" "$home/DRIVEA.IMG"
  keys d
  wait_for "File To Create"
  keys Tab Tab End
  [[ $n == 1 ]] || erase 9
  keys -l "disk$n"
  keys Tab
  keys -l "$compress"
  keys Tab End
  erase ${#last_description}
  keys -l "$description"
  last_description=$description
  keys Enter
  wait_for "Insert a diskette and press Ok"
  keys Enter
  wait_for "The image file has been created successfully!"
  keys Enter
  wait_for "Copy Disk To File"
}
copy_disk 1 N "Thesis and sieve"
copy_disk 2 N "Games"
copy_disk 3 Y "Notes, compressed"
check "the third image is kept compressed only" \
  bash -c "test -s '$home/DISK3.ZIP' && test ! -e '$home/DISK3.RIF'"
check "the copies index the contents beside the catalog" test -s "$home/TARVCONT.DAT"

# Utilities -> Find File In Images.
keys u
wait_for "Find File In Images"
keys f
check "the dialog opens" wait_for "File Name:"
keys -l "thesis.doc"
keys Enter
check "the list of files found" wait_for " Files Found: THESIS.DOC "
check "the file is on the first diskette" screen_has "THESIS.DOC"
check "with its image and description" bash -c "tmux -L '$TMUX_SOCKET' capture-pane -p -t '$SESSION' | grep -F 'DISK1.RIF' | grep -qF 'Thesis and sieve'"
check "one found" screen_has " 1 found, sorted by File Name "
keys Enter
check "Enter shows the image's record in Database Management" wait_for "Database Management"
check "the record is the first diskette's" screen_has "DISK1.RIF"
keys Escape
check "back in the list" wait_for " Files Found: THESIS.DOC "
keys Escape
wait_gone " Files Found: "
keys u
wait_for "Find File In Images"
keys f
wait_for "File Name:"
keys -l "*.txt"
keys Enter
check "a file on the compressed image is found" wait_for "NOTES.TXT"
check "in the archive" screen_has "DISK3.ZIP"
keys Escape
wait_gone " Files Found: "
keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
status=$(wait_exit)
check "orderly exit" test "$status" = 0

# The same index from the command line.
find_prime=$("$tool" --dir "$home" find prime.exe)
check "find names both diskettes holding PRIME.EXE" \
  test "$(cut -f1,2,3 <<<"$find_prime")" = "$home/DISK1.RIF	Thesis and sieve	\\PRIME.EXE
$home/DISK2.RIF	Games	\\GAMES\\PRIME.EXE"
check "find names the compressed diskette for NOTES.TXT" \
  test "$("$tool" --dir "$home" find NOTES.TXT | cut -f1)" = "$home/DISK3.ZIP"
set +e
"$tool" --dir "$home" find NOSUCH.COM >/dev/null
none=$?
set -e
check "find of a name on no diskette ends with status 3" test "$none" = 3
crc=$(python3 -c "import zlib,sys; print('%08X' % zlib.crc32(open(sys.argv[1],'rb').read()))" \
  "$work/PRIME.EXE")
size=$(stat -c %s "$work/PRIME.EXE")
check "duplicates finds the file on two diskettes, with its CRC-32" \
  test "$("$tool" --dir "$home" duplicates)" = "file	$crc	$size	$home/DISK1.RIF	\\PRIME.EXE
file	$crc	$size	$home/DISK2.RIF	\\GAMES\\PRIME.EXE"
check "the catalog and the index are sound" "$tool" --dir "$home" verify
finish
