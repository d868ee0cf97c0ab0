#!/usr/bin/env bash
# Help in a real terminal: F1 in a dialog opens its topic and Escape returns to the dialog; with
# no help file anywhere, F1 names the file it looked for.
source "$(dirname "$0")/tmux_lib.sh"
program=$1
home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT
printf 'INIVersion=1.14\r\nExplodeDelay=0\r\n' > "$home/TARVOLIN.INI"

to_the_menu() {
  wait_for "Version 1.14"
  keys Escape
  wait_for "Copy Disk To File"
}

leave() {
  keys x
  wait_for "Are you sure you want to exit Tarvolin?"
  keys y
  wait_exit >/dev/null
}

start_app "$program" "$home" "TARVOLIN_DRIVE_A=$home/DRIVEA.IMG"
to_the_menu
keys s n
wait_for "Refresh Delay"
keys F1
check "F1 opens the dialog's topic" wait_for "These settings are kept in TARVOLIN.INI."
keys Escape
check "Escape leaves help" wait_gone "These settings are kept in TARVOLIN.INI."
check "the dialog is still open" screen_has "Refresh Delay"
keys Escape
wait_gone "Refresh Delay"
leave

# The same program copied where no help file stands beside it.
lonely=$(mktemp -d)
cp "$program" "$lonely/tarvolin"
tm kill-server 2>/dev/null || true
start_app "$lonely/tarvolin" "$home" "TARVOLIN_DRIVE_A=$home/DRIVEA.IMG"
to_the_menu
keys s n
wait_for "Refresh Delay"
keys F1
check "a missing help file is named" wait_for "Unable to locate file $home/TARVOLIN.HLP."
keys Enter
wait_gone "Unable to locate file"
keys Escape
wait_gone "Refresh Delay"
leave
rm -rf "$lonely"
finish
