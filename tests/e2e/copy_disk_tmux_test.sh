#!/usr/bin/env bash
# Copy Disk To File from the main menu in a real terminal, over a slowed virtual diskette: the
# progress bar moves, Escape stops the read, says so and leaves no file, a full read ends in the
# completion box with the image compressed by the companion.
source "$(dirname "$0")/tmux_lib.sh"
program=$1
home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT
mkfs.fat -C -n SAMPLE -F 12 "$home/DRIVEA.IMG" 1440 >/dev/null
printf 'INIVersion=1.14\r\nExplodeDelay=0\r\n' > "$home/TARVOLIN.INI"

start_app "$program" "$home" "TARVOLIN_DRIVE_A=$home/DRIVEA.IMG" "TARVOLIN_DRIVE_A_DELAY=40"
wait_for "Version 1.14"
keys Escape
wait_for "Copy Disk To File"

# The dialog; the file name field holds the default path, the name is typed after it. Then the
# diskette prompt.
read_disk1() {
  keys d
  wait_for "File To Create"
  keys Tab Tab
  keys -l "disk1"
  keys Enter
  wait_for "Insert a diskette and press Ok"
  keys Enter
}

read_disk1
check "the progress window opens" wait_for "Reading From Disk"
check "the count line moves" wait_for_re "Track [1-9][0-9] of 80 total tracks."
check "the bar grows" row_has 7 $'\u25a0\u25a0\u25a0'
keys Escape
check "Escape stops the read and says so" wait_for "Reading the diskette was cancelled."
keys Enter
check "the progress window goes" wait_gone "Reading From Disk"
check "no image is left after Escape" test ! -e "$home/DISK1.RIF"
check "no archive is left after Escape" test ! -e "$home/DISK1.ZIP"

# Again, to the end.
wait_for "Copy Disk To File"
read_disk1
check "the completion box after a full read" wait_for "The image file has been created successfully!"
check "the image size" screen_has "Image File Size:       1,474,560"
check "the archive is made" test -s "$home/DISK1.ZIP"
check "the plain image is erased after compression" test ! -e "$home/DISK1.RIF"
keys Enter
wait_for "Copy Disk To File"
keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
status=$(wait_exit)
check "orderly exit" test "$status" = 0
check "the extracted archive is the diskette" bash -c "cd '$home' && unzip -p DISK1.ZIP | cmp - DRIVEA.IMG"
finish
