#!/usr/bin/env bash
# The real program in a real terminal: desktop, About box, main menu, submenus, exit question.
source "$(dirname "$0")/tmux_lib.sh"
program=$1
home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT

start_app "$program" "$home" "TARVOLIN_DRIVE_A=$home/DRIVEA.IMG"
# First start: the settings file is announced and created, then the About box.
wait_for "could not be found!"
keys Enter
wait_for "Version 1.14"
check "About box names the program" row_has 6 "Tarvolin"
check "About box shows the version" row_has 7 "Version 1.14"
keys Escape
wait_for "Copy Disk To File"
check "menu title in the top border" row_has 3 " Tarvolin "
check "desktop pattern" row_has 2 "Tarvolin  Tarvolin"
rows=(5 7 9 11 13 15 17)
captions=("Copy Disk To File" "Copy File To Disk" "Format A Diskette" "Utilities" "Settings" "About Tarvolin" "Exit Tarvolin")
for i in "${!rows[@]}"; do
  check "menu entry ${captions[$i]} on row ${rows[$i]}" row_has "${rows[$i]}" "${captions[$i]}"
done

keys s
wait_for "Configuration Options"
check "Settings submenu level with its entry" row_has 13 "Configuration Options"
keys Escape
wait_gone "Configuration Options"
keys u
wait_for "Database Management"
check "Utilities submenu level with its entry" row_has 11 "Database Management"
keys Escape
wait_gone "Database Management"

# A mouse click (an xterm SGR report) on "About Tarvolin" chooses it.
tm send-keys -t "$SESSION" -l $'\e[<0;20;15M\e[<0;20;15m'
check "a click chooses About Tarvolin" wait_for "Version 1.14"
keys Escape
wait_gone "Version 1.14"

keys Escape
wait_for "Are you sure you want to exit Tarvolin?"
keys n
wait_gone "Are you sure"
check "No returns to the menu" wait_for "Copy Disk To File"
keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
status=$(wait_exit)
check "orderly exit ends with status 0" test "$status" = 0
check "settings file written at exit" test -s "$home/TARVOLIN.INI"
finish
