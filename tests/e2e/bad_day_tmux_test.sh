#!/usr/bin/env bash
# A bad day at the desk, in a real terminal: a termination signal or a closed terminal in the middle
# of a read keeps the old image whole and gives the terminal back; keys typed while the terminal is
# too small answer nothing; a terminal that cannot place the cursor is refused at start.
source "$(dirname "$0")/tmux_lib.sh"
program=$1
home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT
mkfs.fat -C -n SAMPLE -F 12 "$home/DRIVEA.IMG" 1440 >/dev/null
printf 'INIVersion=1.14\r\nExplodeDelay=0\r\n' > "$home/TARVOLIN.INI"
# The image a user would lose: an older 720K image under the name about to be read again.
head -c 737280 /dev/urandom > "$home/old.bin"

# The process id of the program running in the session's pane.
app_pid() { pgrep -P "$(tm display -p -t "$SESSION" '#{pane_pid}')" | head -1; }
# A pane flag as tmux keeps it for the program's terminal: alternate_on, mouse_any_flag, ...
pane_flag() { tm display -p -t "$SESSION" "#{$1}"; }
# The files of the home directory other than the ones the test made.
stray_files() { ls -A "$home" | grep -vxE 'DRIVEA.IMG|TARVOLIN\.(INI|DAT|IX|DIA)|DISK1\.RIF|old\.bin|\.exit-status' || true; }

# Each run gets a tmux server of its own: a new server on the socket of one just killed may find
# it still going away.
run=0
new_server() {
  cleanup
  run=$((run + 1))
  SESSION="tv-e2e-$$-$run"
  TMUX_SOCKET=$SESSION
}

start_at_menu() {
  new_server
  cp "$home/old.bin" "$home/DISK1.RIF"
  start_app "$program" "$home" "TARVOLIN_DRIVE_A=$home/DRIVEA.IMG" "TARVOLIN_DRIVE_A_DELAY=40" "$@"
  wait_for "Version 1.14"
  keys Escape
  wait_for "Copy Disk To File"
}

# Copy Disk To File over the existing DISK1.RIF up to the overwrite question.
ask_overwrite() {
  keys d
  wait_for "File To Create"
  keys Tab Tab
  keys -l "disk1"
  keys Enter
  wait_for "already exists"
}

# Answers Yes to the overwrite question and starts the read.
start_read() {
  keys Enter
  wait_for "Insert a diskette and press Ok"
  keys Enter
  wait_for_re "Track [1-9][0-9]* of 80 total tracks."
}

for signal in TERM HUP INT QUIT; do
  start_at_menu
  ask_overwrite
  start_read
  kill -s "$signal" "$(app_pid)"
  status=$(wait_exit)
  check "SIG$signal ends the program with 128 + its number" test "$status" = $((128 + $(kill -l "$signal")))
  check "SIG$signal during the read keeps the old image whole" cmp -s "$home/old.bin" "$home/DISK1.RIF"
  check "SIG$signal leaves no temporary file" test -z "$(stray_files)"
  check "SIG$signal gives the normal screen back" test "$(pane_flag alternate_on)" = 0
  check "SIG$signal turns mouse reporting off" test "$(pane_flag mouse_any_flag)$(pane_flag mouse_button_flag)$(pane_flag mouse_sgr_flag)" = 000
done

# The terminal closed under the running read: the pane and its shell go away.
start_at_menu
ask_overwrite
start_read
pid=$(app_pid)
tm kill-pane -t "$SESSION"
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
check "a closed terminal ends the program" bash -c "! kill -0 $pid 2>/dev/null"
check "a closed terminal keeps the old image whole" cmp -s "$home/old.bin" "$home/DISK1.RIF"
check "a closed terminal leaves no temporary file" test -z "$(stray_files)"

# Too small: keys typed while the notice is up must not answer the hidden question.
start_at_menu
ask_overwrite
tm set-option -t "$SESSION" window-size manual >/dev/null
tm resize-window -t "$SESSION" -x 70 -y 20
check "the small terminal gets the notice" wait_for "needs a terminal of at least 80 x 25"
keys Enter
keys Enter
keys -l "n"
keys Escape
sleep 1
tm resize-window -t "$SESSION" -x 80 -y 25
check "the screen comes back at 80 x 25" wait_for "already exists"
check "the question is still unanswered" screen_has "Do you want to overwrite it?"
check "the old image is untouched" cmp -s "$home/old.bin" "$home/DISK1.RIF"
keys -l "n"
wait_gone "already exists"
keys Escape
wait_gone "File To Create"
keys x
wait_for "Are you sure you want to exit Tarvolin?"
keys y
check "orderly exit after the small terminal" test "$(wait_exit)" = 0

# A terminal without cursor addressing is refused before anything is drawn.
new_server
tm -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 \
  "env TERM=dumb TARVOLIN=$home $program; echo \$? > $home/.exit-status; sleep 30"
STATUS_FILE="$home/.exit-status"
rm -f "$STATUS_FILE"
check "TERM=dumb ends with a non-zero status" test "$(wait_exit)" = 1
check "TERM=dumb is told why" screen_has "cannot place the cursor"
finish
