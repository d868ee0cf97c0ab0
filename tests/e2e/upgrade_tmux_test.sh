#!/usr/bin/env bash
# The real program in a real terminal: Utilities -> Upgrade Program takes over Tarvola's catalog
# and settings from a prepared home directory and takes the SET TARVOLA= line out of the start-up
# batch file; Database Management then shows the predecessor's records, and the catalog tool reads
# them from Tarvolin's catalog. A second home holds a catalog of the old record layout, which is
# converted on the way.
source "$(dirname "$0")/tmux_lib.sh"
program=$1
catalog_tool=$2
reader="$(dirname "$0")/read_catalog.py"
home=$(mktemp -d)
old_home=$(mktemp -d)
trap 'cleanup; rm -rf "$home" "$old_home"' EXIT

# Utilities -> Upgrade Program -> O&k with both paths at the home directory.
run_upgrade() {
  wait_for "Version 1.14"
  keys Escape
  wait_for "Copy Disk To File"
  keys u
  wait_for "Upgrade Program"
  keys Down Enter
  wait_for " Upgrade Tarvola To Tarvolin "
}

# Utilities -> Database Management shows GAMES1.RIF (described "from Tarvola") and, after PgDn,
# UTILS.RIF; the window is closed again either way.
database_shows_both() {
  keys u m
  wait_for " Database Management " || return
  local shown=0
  wait_for "[GAMES1.RIF " && wait_for "[from Tarvola " && keys PgDn && wait_for "[UTILS.RIF " ||
    shown=1
  keys Escape
  wait_gone " Database Management "
  return $shown
}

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
run_upgrade
check "dialog title in its top border" row_has 7 " Upgrade Tarvola To Tarvolin "
check "old path field" row_has 9 "Path To Old Version.....:"
check "new path field" row_has 11 "Path To New Version.....:"
check "remove SET statement answered yes" row_has 13 "Remove Old SET Statement: Y"
check "use old database files answered yes" row_has 14 "Use Old Database Files..: Y"
keys Enter
wait_gone " Upgrade Tarvola To Tarvolin "
check "back at the main menu" wait_for "Copy Disk To File"
check "Database Management shows Tarvola's records" database_shows_both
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

# Tarvola's catalog as versions 1.00 and 1.01 kept it: 658-byte records (no date added) written
# straight from the file layout; the index file is rebuilt by the conversion.
python3 - "$old_home/TARVOLA.DAT" <<'PY'
import struct, sys
def counted(text, capacity):
    b = text.encode("cp437")
    return bytes([len(b)]) + b + bytes(capacity - len(b))
records = [("UTILS.RIF", "Norton and friends"), ("GAMES1.RIF", "from Tarvola")]
data = bytearray(658)
struct.pack_into("<5iB", data, 0, -1, 0, len(records), 658, 7, 0)
for name, description in records:
    data += (bytes(4) + counted(name, 12) + counted("/OLD/", 128) + counted(description, 50)
             + counted("", 50) * 9 + bytes([3, 1]))
open(sys.argv[1], "wb").write(data)
PY
: >"$old_home/TARVOLA.IX"
: >"$old_home/TARVOLA.DIA"
printf 'INIVersion=1.01\r\n\r\n[OPTIONS]\r\nDefaultDrive=B\r\n' >"$old_home/TARVOLA.INI"
printf 'INIVersion=1.14\r\n' >"$old_home/TARVOLIN.INI"
# A server of its own: a new session on the old one could meet it still shutting down.
tm kill-server
TMUX_SOCKET="$TMUX_SOCKET-old"
SESSION="$SESSION-old"
start_app "$program" "$old_home" "TARVOLIN_DRIVE_A=$old_home/DRIVEA.IMG"
run_upgrade
keys Enter
check "the conversion is reported" wait_for " Information "
check "with the running version" \
  wait_for "Database has been converted to version 1.14 successfully!"
keys Enter
check "back at the main menu after the conversion" wait_gone " Information "
check "Database Management shows the converted records" database_shows_both
keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
status=$(wait_exit)
check "orderly exit after the conversion" test "$status" = 0
check "the converted catalog verifies" "$catalog_tool" --dir "$old_home" verify
today=$(python3 -c 'import datetime; print((datetime.date.today() - datetime.date(1600, 1, 1)).days)')
independent=$(python3 "$reader" "$old_home" 1)
check "the file layout reads the same as the catalog tool" \
  test "$("$catalog_tool" --dir "$old_home" export)" = "$independent"
check "names, descriptions, type and compression kept; dated today" \
  test "$(cut -f2,4,14- <<<"$independent")" = "GAMES1.RIF	from Tarvola	3	1	$today
UTILS.RIF	Norton and friends	3	1	$today"
finish
