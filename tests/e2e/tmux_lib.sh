# Helpers for whole-program tests in a real terminal: the program runs in a detached 80 x 25 tmux
# session; the test types with send-keys and reads the screen with capture-pane.
#
#   source tmux_lib.sh
#   start_app /path/to/tarvolin HOME_DIR [VAR=value ...]
#   wait_for "text"            # until the text is on screen (fails after 10 s)
#   keys Escape y              # tmux key names
#   row 5                      # the text of screen row 5 (1-based)
#   wait_exit                  # until the program ends; prints its exit status
set -euo pipefail

SESSION="tv-e2e-$$"
TMUX_SOCKET="tv-e2e-$$"
STATUS_FILE=""
failures=0
passed=0

tm() { tmux -L "$TMUX_SOCKET" "$@"; }

cleanup() { tm kill-server 2>/dev/null || true; }
trap cleanup EXIT

start_app() {
  local program=$1 home=$2
  shift 2
  STATUS_FILE="$home/.exit-status"
  rm -f "$STATUS_FILE"
  local envs=("TERM=xterm-256color" "LANG=C.UTF-8" "TARVOLIN=$home" "$@")
  tm -f /dev/null new-session -d -s "$SESSION" -x 80 -y 25 \
    "env ${envs[*]} $program; echo \$? > $STATUS_FILE; sleep 30"
  tm set-option -t "$SESSION" status off >/dev/null
}

screen() { tm capture-pane -p -t "$SESSION"; }
row() { screen | sed -n "${1}p"; }
keys() { tm send-keys -t "$SESSION" "$@"; }

# Polls the screen for up to 10 s until "grep OPTION PATTERN" succeeds (or, with "!", fails).
poll_screen() {
  local negate=$1 option=$2 pattern=$3 what=$4
  for _ in $(seq 1 100); do
    if screen | grep -q "$option" -- "$pattern"; then
      [[ $negate == "!" ]] || return 0
    else
      [[ $negate == "!" ]] && return 0
    fi
    sleep 0.1
  done
  echo "$what after 10 s: $pattern"
  screen
  return 1
}

wait_for() { poll_screen "" -F "$1" "not on screen"; }
# Like wait_for, with an extended regular expression.
wait_for_re() { poll_screen "" -E "$1" "no match on screen"; }
wait_gone() { poll_screen "!" -F "$1" "still on screen"; }

wait_exit() {
  for _ in $(seq 1 100); do
    if [[ -s "$STATUS_FILE" ]]; then cat "$STATUS_FILE"; return 0; fi
    sleep 0.1
  done
  echo "program did not end"
  return 1
}

check() {
  local name=$1
  shift
  if "$@"; then
    echo "ok - $name"
    passed=$((passed + 1))
  else
    echo "not ok - $name"
    failures=$((failures + 1))
  fi
}

# The closing line, and the exit status of the test.
finish() {
  echo "$passed passed, $failures failed"
  exit $((failures > 0))
}

# True when screen row n contains text.
row_has() { [[ "$(row "$1")" == *"$2"* ]]; }
# True when the screen shows text anywhere.
screen_has() { screen | grep -qF -- "$1"; }
