#!/usr/bin/env bash
# The real program in a real terminal: Utilities -> Upgrade Program takes over Tarvola's catalog
# and settings from a prepared home directory and takes the SET TARVOLA= line out of the start-up
# batch file; the catalog tool then reads the predecessor's records from Tarvolin's catalog.
source "$(dirname "$0")/tmux_lib.sh"
program=$1
catalog_tool=$2
home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT

# Tarvolin's own catalog with one record, and its settings.
tab=$'\t'
"$catalog_tool" --dir "$home" create >/dev/null
printf 'CURRENT.RIF%s/IMAGES/%scurrent%s%s%s%s%s%s%s%s%s%s3%s0%s155000\n' \
  "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" \
  | "$catalog_tool" --dir "$home" import - >/dev/null
printf 'INIVersion=1.14\r\n\r\n[OPTIONS]\r\nDefaultDrive=A\r\n' >"$home/TARVOLIN.INI"
# Tarvola's catalog of two records, built aside and given the predecessor's names.
mkdir "$home/old"
"$catalog_tool" --dir "$home/old" create >/dev/null
for name in GAMES1.RIF UTILS.RIF; do
  printf '%s%s/OLD/%sfrom Tarvola%s%s%s%s%s%s%s%s%s%s3%s1%s150000\n' "$name" \
    "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab" "$tab"
done | "$catalog_tool" --dir "$home/old" import - >/dev/null
for ext in DAT IX DIA; do
  [[ -e "$home/old/TARVOLIN.$ext" ]] || : >"$home/old/TARVOLIN.$ext"
  mv "$home/old/TARVOLIN.$ext" "$home/TARVOLA.$ext"
done
rmdir "$home/old"
printf 'INIVersion=1.14\r\n\r\n[OPTIONS]\r\nDefaultDrive=B\r\n' >"$home/TARVOLA.INI"
# The start-up batch file, with the predecessor's line in lower case between blanks.
printf '@ECHO OFF\r\n  set tarvola=C:\\TARVOLA  \r\n\tPATH C:\\DOS;C:\\TARVOLIN \r\n' >"$home/AUTOEXEC.BAT"
cp "$home/AUTOEXEC.BAT" "$home/original.bat"

start_app "$program" "$home" "TARVOLIN_DRIVE_A=$home/DRIVEA.IMG" "TARVOLIN_AUTOEXEC=$home/AUTOEXEC.BAT"
wait_for "Version 1.14"
keys Escape
wait_for "Copy Disk To File"
keys u
wait_for "Upgrade Program"
keys Down Enter
wait_for " Upgrade Tarvola To Tarvolin "
check "dialog title in its top border" row_has 7 " Upgrade Tarvola To Tarvolin "
check "old path field" row_has 9 "Path To Old Version.....:"
check "new path field" row_has 11 "Path To New Version.....:"
check "remove SET statement answered yes" row_has 13 "Remove Old SET Statement: Y"
check "use old database files answered yes" row_has 14 "Use Old Database Files..: Y"
keys Enter
wait_gone " Upgrade Tarvola To Tarvolin "
check "back at the main menu" wait_for "Copy Disk To File"
keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
status=$(wait_exit)
check "orderly exit" test "$status" = 0

records=$("$catalog_tool" --dir "$home" export | cut -f2 | sort | tr '\n' ' ')
check "the catalog holds Tarvola's records" test "$records" = "GAMES1.RIF UTILS.RIF "
check "the catalog verifies" "$catalog_tool" --dir "$home" verify
check "Tarvola's files are gone" test ! -e "$home/TARVOLA.DAT" -a ! -e "$home/TARVOLA.IX" \
  -a ! -e "$home/TARVOLA.INI"
check "the SET line is gone, the rest trimmed with CR LF" \
  cmp "$home/AUTOEXEC.BAT" <(printf '@ECHO OFF\r\nPATH C:\\DOS;C:\\TARVOLIN\r\n')
check "the old start-up file is kept as AUTOEXEC.BAK" cmp "$home/AUTOEXEC.BAK" "$home/original.bat"
finish
