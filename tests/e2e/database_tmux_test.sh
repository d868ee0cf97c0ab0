#!/usr/bin/env bash
# Database Management in a real terminal: two records added through the window (the location typed
# in upper case and stored as the host spells the directory), the search list sorted by
# Description #1, one record chosen there and shown in the window. The catalog left behind is then
# judged by the catalog tool and by a reader of the file layout that shares no code with the program.
source "$(dirname "$0")/tmux_lib.sh"
program=$1
catalog_tool=$2
reader="$(dirname "$0")/read_catalog.py"
home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT
mkdir "$home/images"
printf 'INIVersion=1.14\r\nExplodeDelay=0\r\n' >"$home/TARVOLIN.INI"

# Alt+N, then filename, location and description 1, then F10.
add_record() {
  keys M-n
  wait_for "  Save  "
  keys -l "$1"
  keys Down
  keys -l "$2"
  keys Down
  keys -l "$3"
  keys F10
  wait_for "  New  "
}

start_app "$program" "$home" "TARVOLIN_DRIVE_A=$home/DRIVEA.IMG"
wait_for "Version 1.14"
keys Escape
wait_for "Copy Disk To File"
keys u
wait_for "Database Management"
keys Enter
wait_for " Database Management "
check "the window opens on an empty catalog" row_has 6 "Filename.......: [$(printf '%39s' '')]"

add_record games.rif "${home^^}/IMAGES" "Box A: Zork"
check "the first record is shown" row_has 6 "[GAMES.RIF "
check "its location in the host's spelling" wait_for "[$home/images/ "
add_record tax.rif "${home^^}/IMAGES/" "Box A: Accounts 1993"
check "the second record is shown" row_has 6 "[TAX.RIF "

keys M-r
wait_for " Search For Record "
keys -l "box a"
keys Tab 1 Enter
wait_for " Search Results "
check "the list is titled" row_has 6 " Search Results "
check "the column header" row_has 7 " Filename      Description #1"
check "sorted by description 1: Accounts first" row_has 8 " TAX.RIF       Box A: Accounts 1993"
check "then Zork" row_has 9 " GAMES.RIF     Box A: Zork"
check "nothing more" row_has 10 "$(printf '%60s' '')"
check "the footer names the order" row_has 19 " Sorted by Description #1"

keys Down Enter
wait_gone " Search Results "
check "the chosen record is shown" wait_for "[GAMES.RIF "
check "with its description" row_has 9 "[Box A: Zork "
keys Escape
wait_gone " Database Management "
keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
status=$(wait_exit)
check "orderly exit" test "$status" = 0

check "the catalog tool finds the files sound" "$catalog_tool" --dir "$home" verify
independent=$(python3 "$reader" "$home" 3)
check "the file layout reads sound on its own" test -n "$independent"
check "both readers list the same records in description order" \
  test "$("$catalog_tool" --dir "$home" export --index 3)" = "$independent"
check "the records as typed, in the host's spelling" test "$(cut -f2-4 <<<"$independent")" = \
  "TAX.RIF	$home/images/	Box A: Accounts 1993
GAMES.RIF	$home/images/	Box A: Zork"
finish
