#!/usr/bin/env bash
# One smoke check of the desktop program under Xvfb: usage run.sh CHECK BIN_DIR WORK_DIR runs
# checks/CHECK.sh. Each check is its own test entry with its own WORK_DIR, virtual X server,
# session bus and accessibility bus, so the checks run side by side and never meet.
# lumeno-probe (the program with the probe page of ../test_page/) shows the page's own checks as
# the window's colour, answers Ctrl+Space and holds the close while it saves, also when the close
# comes from SIGTERM (in a vault holding the idea "probe: hold every close" it holds the close for
# good, as a hung page would); its ideas are read back from the exit backup. While the file named
# by LUMENO_PROBE_HOLD_OPENING (or LUMENO_PROBE_HOLD_EXIT_BACKUP, LUMENO_PROBE_HOLD_SIGNALS) exists,
# it holds the vault's opening (or its exit backup, its start before its exit signals are
# watched), so that a check can act in that moment; it makes that file's name with ".reached"
# appended once it holds. The checks named
# page_* start lumeno on the real page, whose controls are found on the accessibility bus by role
# and name (../a11y_locate.py), as assistive technology finds them, not at fixed pixels. Waits poll
# with generous limits; the screenshots stay in WORK_DIR.
set -euo pipefail

check=$1
bin=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
dictionary="$here/../../../frontend/src/locales/zh.json"
[[ -f $here/checks/$check.sh ]] || { echo "smoke: no check named $check" >&2; exit 2; }

# A session bus of our own carries the accessibility bus. Both keep their sockets in WORK_DIR
# and end with the check.
if [[ -z ${LUMENO_SMOKE_OWN_BUS:-} ]]; then
  rm -rf "$work"
  mkdir -p "$work/home"
  mkdir -m 700 "$work/runtime"
  LUMENO_SMOKE_OWN_BUS=1 HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" exec dbus-run-session -- bash "$0" "$@"
fi
program_pid=
second_pid=
xvfb_pid=

fail() {
  echo "smoke: FAILED: $*" >&2
  [[ -n ${DISPLAY:-} ]] && import -window root "$work/failure.png" 2>/dev/null || true
  for log in "$work"/*.log; do [[ -f $log ]] && { echo "--- $log" >&2; tail -n 30 "$log" >&2; }; done
  exit 1
}

cleanup() {
  # A probe held at its opening or its exit backup (past its loop, deaf to SIGTERM) goes on and ends.
  rm -f "$work"/*.hold
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $second_pid ]] && kill "$second_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# wait_until SECONDS WHAT COMMAND...: polls COMMAND every 0.2 s.
wait_until() {
  local limit=$1 what=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || fail "no $what within ${limit}s"
    sleep 0.2
  done
}

# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_until 30 "Xvfb display" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY NO_AT_BRIDGE

main_window() { xdotool search --onlyvisible --name '^Lumeno$' 2>/dev/null | head -n 1; }
window_mapped() { [[ -n $(main_window) ]]; }
# pixel X Y: the colour at a point of the screen (the window sits at its top left corner). Cut
# to that one point as it is taken: the waits poll it, and encoding the whole screen as a PNG
# to decode it again cost them three times the processor time, taken from the program watched.
pixel() { import -window root -crop "1x1+$1+$2" -format '%[pixel:p{0,0}]' info:- 2>/dev/null; }
window_colour() { pixel 600 500; }
colour_is() { [[ $(window_colour) == "$1" ]]; }
pixel_is() { [[ $(pixel "$1" "$2") == "$3" ]]; }
pixel_is_not() { [[ $(pixel "$1" "$2") != "$3" ]]; }
page_settled() {
  local colour
  colour=$(window_colour)
  [[ $colour == "$1" ]] && return 0
  [[ $colour == "srgb(224,32,32)" ]] && fail "the probe page reports a failed check (see $work/failure.png)"
  return 1
}
probe_ready() { wait_until 90 "ready probe page" page_settled "srgb(16,160,80)"; }
running() { kill -0 "$program_pid" 2>/dev/null; }

# press_quick_capture: Ctrl+Space as a person presses it, Control held before Space comes. Sent
# as one instant chord (xdotool key ctrl+space) on a loaded machine, a first chord now and then
# never reached the program's grab: the X server gave it to the focused window as plain keys.
press_quick_capture() {
  xdotool keydown ctrl
  sleep 0.1
  xdotool key space
  sleep 0.1
  xdotool keyup ctrl
}

# use_data NAME: the data folder NAME-data and its vault for the next program.
use_data() {
  export XDG_DATA_HOME="$work/$1-data"
  vault="$XDG_DATA_HOME/app.lumeno.local/LumenoVault"
}

# make_vault NAME [REQUEST...]: a vault in the data folder NAME-data, made by the command host
# with these requests and welcomed before (the page's first-start welcome dialog would cover
# it); without the host's exit backup, so that start sees the program's own start-up backup.
# The host makes it in memory (/dev/shm) and it is copied into place: each request is a
# transaction of its own, synced to disk, and on a busy disk two thousand of them took
# seconds.
make_vault() {
  use_data "$1"
  shift
  local scratch
  scratch=$(mktemp -d -p /dev/shm lumeno-smoke-vault.XXXXXX 2>/dev/null || mktemp -d -p "$work")
  mkdir -p "$scratch/vault"
  if (($#)); then printf '%s\n' "$@"; fi | "$bin/lumeno-cmdhost" --vault "$scratch/vault" >"$work/make-vault.log" 2>&1 ||
    { rm -rf "$scratch"; fail "the command host could not make the vault"; }
  rm -rf "$scratch/vault/backups"
  mkdir -p "$(dirname "$vault")"
  cp -r "$scratch/vault" "$vault"
  rm -rf "$scratch"
  touch "$vault/.welcome_seeded"
}

start() {  # start NAME PROGRAM [DATA]: a start on the data folder DATA (default: a new one)
  use_data "${3:-$1}"
  "$2" >"$work/$1.log" 2>&1 &
  program_pid=$!
  wait_until 60 "vault with its start-up backup" test -f "$vault/backups/auto/lumeno.sqlite"
  touch "$work/$1.started"
  wait_until 60 "mapped window titled Lumeno" window_mapped
}

# finish NAME [LIMIT]: the program exits 0 within LIMIT seconds (default 60) and leaves an exit
# backup newer than its start.
finish() {
  local status=0
  wait_until "${2:-60}" "exit" bash -c "! kill -0 $program_pid 2>/dev/null"
  wait "$program_pid" || status=$?
  program_pid=
  ((status == 0)) || fail "$1 exited with $status"
  [[ $vault/backups/auto/lumeno.sqlite -nt $work/$1.started ]] || fail "$1 left no exit backup"
  if grep -q "failed" "$work/$1.log"; then fail "$1 reported a failure on stderr"; fi
}

# backed_up_titles: the titles of the ideas in the exit backup, one per line.
backed_up_titles() {
  local copy="$work/backup-copy"
  rm -rf "$copy"
  cp -r "$vault/backups/auto" "$copy"
  echo '{"id":1,"cmd":"idea_list","args":{}}' | "$bin/lumeno-cmdhost" --vault "$copy" 2>/dev/null |
    grep -o '"title":"[^"]*"' | sed 's/"title":"//; s/"$//' | sort
}

# copy_live_database NAME: copies the running program's database, with its write-ahead log, to
# the folder $work/NAME and prints that folder; a read of the copy never waits for the program.
copy_live_database() {
  local copy="$work/$1"
  rm -rf "$copy"
  mkdir -p "$copy"
  cp "$vault/lumeno.sqlite" "$copy/" 2>/dev/null || return 1
  cp "$vault/lumeno.sqlite-wal" "$copy/" 2>/dev/null || true
  echo "$copy"
}

# live_titles: the titles of the ideas in the running program's vault, read from a copy of its
# database, one per line.
live_titles() {
  local copy
  copy=$(copy_live_database live-copy) || return 0
  echo '{"id":1,"cmd":"idea_list","args":{}}' | "$bin/lumeno-cmdhost" --vault "$copy" 2>/dev/null |
    grep -o '"title":"[^"]*"' | sed 's/"title":"//; s/"$//' | sort
}

# The real page. locate [--corner] ROLE KEY: "X Y WIDTH HEIGHT" of the control whose accessible
# name is the Chinese text of dictionary key KEY (the page's default language).
locate() { "$here/../a11y_locate.py" --dictionary "$dictionary" "$@"; }
# locate_named [--corner] ROLE NAME: the same for a name that is no dictionary text.
locate_named() { "$here/../a11y_locate.py" "$@"; }
found() { locate "$@" >/dev/null; }
found_named() { locate_named "$@" >/dev/null; }
# A point inside a box of "X Y WIDTH HEIGHT": its centre, or with "inner-right" 12 px left of
# its right edge (a rail item's background, clear of its icon and label).
centre() { awk '{ printf "%d %d", $1 + $3 / 2, $2 + $4 / 2 }'; }
inner_right() { awk '{ printf "%d %d", $1 + $3 - 12, $2 + $4 / 2 }'; }

echo "smoke: $check on $DISPLAY"
# shellcheck source=/dev/null
source "$here/checks/$check.sh"
echo "smoke: passed"
