#!/usr/bin/env bash
# Two programs in two real terminals on one catalog in network mode: a change saved by one is seen
# by the other, whose stale edit is refused with the other's text shown; a record deleted by one
# makes the other's save say so and go to the first record; the browse list of one shows the
# other's new record within RefreshDelay seconds without a key. Then the boxes of a program that
# cannot share the catalog: one set to NONET while another has it open (10140), and a 51st
# station (10306).
source "$(dirname "$0")/tmux_lib.sh"
program=$1
catalog_tool=$2
home=$(mktemp -d)
holder=""
trap 'cleanup; [[ -n $holder ]] && kill "$holder" 2>/dev/null; rm -rf "$home"' EXIT

record() {  # filename, description 1
  printf '%s\t/IMAGES/\t%s\t\t\t\t\t\t\t\t\t\t3\t0\t155000\n' "$1" "$2"
}
"$catalog_tool" --dir "$home" create >/dev/null
{ record A.RIF first; record B.RIF second; } | "$catalog_tool" --dir "$home" import - >/dev/null
settings() {
  printf 'INIVersion=1.14\r\n\r\n[OPTIONS]\r\nDefaultDrive=A\r\nNetworkType=%s\r\nRefreshDelay=2\r\nExplodeDelay=0\r\n' \
    "$1" >"$home/TARVOLIN.INI"
}
settings MSNET

# One program per tmux session, each with its own exit-status file.
FIRST=$SESSION
SECOND=$SESSION-2
THIRD=$SESSION-3
start_station() {
  local session=$1
  tm -f /dev/null new-session -d -s "$session" -x 80 -y 25 \
    "env TERM=xterm-256color LANG=C.UTF-8 TARVOLIN=$home TARVOLIN_DRIVE_A=$home/DRIVEA.IMG $program; echo \$? > $home/.exit-$session; sleep 30"
  tm set-option -t "$session" status off >/dev/null
}
on() { SESSION=$1; STATUS_FILE="$home/.exit-$1"; }
# The filename field of the Database Management window (screen row 6) and description 1 (row 9).
field_is() { [[ "$(row "$1")" == *"[$2 "* ]]; }
into_database_management() {
  wait_for "Version 1.14"
  keys Escape
  wait_for "Copy Disk To File"
  keys u
  wait_for "Database Management"
  keys m
  wait_for " Database Management "
}

for s in "$FIRST" "$SECOND"; do start_station "$s"; done
for s in "$FIRST" "$SECOND"; do on "$s"; into_database_management; done

# Both edit A.RIF; the first saves.
on "$FIRST"
keys M-e M-1 End " from the first"
wait_for "first from the first"
keys F10
wait_for "  New   "
on "$SECOND"
keys M-e M-1 End " from the second"
wait_for "first from the second"
keys F10
check "stale save refused" wait_for "Record has been modified by another user!"
check "box title" screen_has " Error! "
keys Enter
wait_gone "Record has been modified by another user!"
check "the other station's text is shown" field_is 9 "first from the first"
check "still editing" screen_has "  Save  "
keys F10
check "saving again meets the same conflict" wait_for "Record has been modified by another user!"
keys Enter
wait_gone "Record has been modified by another user!"
keys Escape
wait_for "Save Changes?"
keys n
wait_for "  New   "

# The first deletes B.RIF while the second edits it.
on "$SECOND"
keys PageDown
wait_for "B.RIF"
keys M-e M-1 End "x"
wait_for "secondx"
on "$FIRST"
keys PageDown
wait_for "B.RIF"
keys M-d
wait_for "Delete the current record?"
keys y
wait_for "Do you want Tarvolin to search for and delete the file"
keys n
check "the deleting station goes to the first record" wait_for "A.RIF"
on "$SECOND"
keys F10
check "save of a deleted record refused" wait_for "Record has been deleted by another user!"
keys Enter
wait_gone "Record has been deleted by another user!"
check "moved to the first record" field_is 6 "A.RIF"
keys Escape
wait_for "Save Changes?"
keys n
wait_for "  New   "

# The second's browse list shows a record the first adds, with no key pressed on the second.
keys M-b
wait_for "Sorted by Filename"
check "the list before" test -z "$(screen | grep -F 'C.RIF' || true)"
on "$FIRST"
keys M-n "C.RIF"
wait_for "C.RIF"
keys F10
wait_for "  New   "
on "$SECOND"
check "the new record appears in the list without a key" wait_for " C.RIF "

# A program set to take the catalog for itself while the two have it open.
settings NONET
start_station "$THIRD"
on "$THIRD"
wait_for " Isam Error # 10140 "
check "NONET beside network stations: 10140 box" screen_has "Access not possible, undefined error"
keys Enter
check "then said in plain words" wait_for "The catalog is held by another program."
keys Enter
wait_for "Version 1.14"
keys Escape
wait_gone "Version 1.14"
keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
check "third program exits" test "$(wait_exit)" = 0

for s in "$SECOND" "$FIRST"; do
  on "$s"
  [[ $s == "$SECOND" ]] && keys Escape && wait_gone "Sorted by Filename"
  keys Escape
  wait_gone " Database Management "
  keys x
  wait_for "Are you sure you want to exit Tarvolin?"
  keys y
  check "station exits" test "$(wait_exit)" = 0
done

check "the catalog verifies" "$catalog_tool" --dir "$home" verify >/dev/null
records=$("$catalog_tool" --dir "$home" export | cut -f2,4 | sort | tr '\t\n' ':;')
check "the catalog holds the first's edit and new record, not the deleted one" \
  test "$records" = "A.RIF:first from the first;C.RIF:;"

# A 51st station: fifty claim bytes held by another process.
settings MSNET
python3 - "$home/TARVOLIN.DIA" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
for n in range(1, 51):
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0x7FFF * 65536 + (65535 - n), 0)
open(sys.argv[1] + ".held", "w").close()
time.sleep(60)
PY
holder=$!
for _ in $(seq 1 100); do [[ -e "$home/TARVOLIN.DIA.held" ]] && break; sleep 0.1; done
rm -f "$home/TARVOLIN.DIA.held"
tm kill-session -t "$THIRD"
start_station "$THIRD"
on "$THIRD"
check "51st station: 10306 box" wait_for " Isam Error # 10306 "
check "its text" screen_has "Too many Fileblock accesses"
keys Enter
wait_for "Version 1.14"
keys Escape
wait_gone "Version 1.14"
keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
check "51st station exits" test "$(wait_exit)" = 0
finish
