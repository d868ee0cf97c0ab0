#!/usr/bin/env bash
# Copy File To Disk from the main menu in a real terminal: a Ctrl-C pressed at the menu beforehand
# does not cancel the copy, and Escape at "Another Copy?" ends the copies and goes back to the menu.
source "$(dirname "$0")/tmux_lib.sh"
program=$1
home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT
mkfs.fat -C -n TARGET -F 12 "$home/DRIVEA.IMG" 1440 >/dev/null
mkfs.fat -C -n SOURCE -F 12 "$home/DISK1.RIF" 1440 >/dev/null
printf 'INIVersion=1.14\r\nExplodeDelay=0\r\nBeepWhenDone=FALSE\r\n' > "$home/TARVOLIN.INI"

start_app "$program" "$home" "TARVOLIN_DRIVE_A=$home/DRIVEA.IMG" "TARVOLIN_DRIVE_A_DELAY=5"
wait_for "Version 1.14"
keys Escape
wait_for "Copy File To Disk"

keys C-c
keys f
wait_for "File To Read"
keys -l "disk1"
keys Enter
wait_for "Insert a diskette and press Ok"
keys Enter
check "the write runs" wait_for "Writing To Disk"
check "the verify pass follows" wait_for "Verifying Disk"
check "the copy ends with the question" wait_for "Do you want to make another copy of this diskette?"
check "the Ctrl-C from the menu cancelled nothing" bash -c "! tmux -L '$TMUX_SOCKET' capture-pane -p -t '$SESSION' | grep -q cancelled"
check "the diskette holds the image" cmp -s "$home/DISK1.RIF" "$home/DRIVEA.IMG"

keys Escape
check "Escape at the question ends the copies" wait_gone "Another Copy?"
check "back at the menu" wait_for "Format A Diskette"
check "no prompt for another diskette" bash -c "! tmux -L '$TMUX_SOCKET' capture-pane -p -t '$SESSION' | grep -q 'Insert a diskette'"
check "the dialog is closed" bash -c "! tmux -L '$TMUX_SOCKET' capture-pane -p -t '$SESSION' | grep -q 'File To Read'"

keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
status=$(wait_exit)
check "orderly exit" test "$status" = 0
finish
