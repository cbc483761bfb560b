#!/usr/bin/env bash
# One program per vault, under Xvfb: usage single_instance.sh BIN_DIR WORK_DIR.
# lumeno-probe runs on a vault with its window hidden; a second start on the same vault must bring
# that window back and exit 0 without opening the vault (no start-up backup of its own) or showing
# a window; with the first one out of reach (its socket gone) a third start must still leave the
# vault alone, exit 0 and say in one line that Lumeno is already running on the vault. A start
# on another vault runs side by side; the first program still closes with its exit backup, and
# once it has ended the vault opens again. Waits poll with generous limits.
set -euo pipefail

bin=$1
work=$2

# A session bus of our own, so tests that run side by side never meet on a shared one.
if [[ -z ${LUMENO_TEST_OWN_BUS:-} ]]; then
  rm -rf "$work"
  mkdir -p "$work/home"
  mkdir -m 700 "$work/runtime"
  LUMENO_TEST_OWN_BUS=1 HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" exec dbus-run-session -- bash "$0" "$@"
fi
export NO_AT_BRIDGE=1
first_pid=
other_pid=
xvfb_pid=

fail() {
  echo "single instance: FAILED: $*" >&2
  [[ -n ${DISPLAY:-} ]] && import -window root "$work/failure.png" 2>/dev/null || true
  for log in "$work"/*.log; do [[ -f $log ]] && { echo "--- $log" >&2; tail -n 30 "$log" >&2; }; done
  exit 1
}

cleanup() {
  [[ -n $first_pid ]] && kill "$first_pid" 2>/dev/null || true
  [[ -n $other_pid ]] && kill "$other_pid" 2>/dev/null || true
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

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_until 30 "Xvfb display" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY

windows() { xdotool search --onlyvisible --name '^Lumeno$' 2>/dev/null || true; }
window_count() { windows | grep -c . || true; }
count_is() { [[ $(window_count) == "$1" ]]; }
window_shown() { [[ -n $(xdotool search --onlyvisible --name '^Lumeno$' 2>/dev/null) ]]; }
window_hidden() { ! window_shown; }
page_ready() {
  local colour
  colour=$(import -window root png:- 2>/dev/null | convert png:- -format "%[pixel:p{600,500}]" info: 2>/dev/null)
  [[ $colour == "srgb(224,32,32)" ]] && fail "the probe page reports a failed check (see $work/failure.png)"
  [[ $colour == "srgb(16,160,80)" ]]
}
exited() { ! kill -0 "$1" 2>/dev/null; }

# on DATA PROGRAM LOG: starts PROGRAM on the data folder DATA in the background.
on() {
  XDG_DATA_HOME="$work/$1-data" "$2" >"$work/$3.log" 2>&1 &
}
vault_of() { echo "$work/$1-data/app.lumeno.local/LumenoVault"; }

# A later start: it must exit 0 on its own, leave the log of its standard error in LOG.
later_start() {  # later_start LOG
  local pid status=0
  on one "$bin/lumeno-probe" "$1"
  pid=$!
  wait_until 60 "end of the later start ($1)" exited "$pid"
  wait "$pid" || status=$?
  ((status == 0)) || fail "the later start ($1) exited with $status"
}

vault=$(vault_of one)
echo "single instance: the first program on $DISPLAY"
on one "$bin/lumeno-probe" first
first_pid=$!
wait_until 60 "vault with its start-up backup" test -f "$vault/backups/auto/lumeno.sqlite"
wait_until 60 "mapped window titled Lumeno" window_shown
wait_until 90 "ready probe page" page_ready
window=$(windows | head -n 1)

echo "single instance: a second start brings the hidden window back and ends"
xdotool windowunmap "$window"
wait_until 30 "hidden window" window_hidden
touch "$work/second.started"
later_start second
wait_until 30 "the first window brought back" window_shown
[[ $(windows) == "$window" ]] || fail "other windows than the first one: $(windows | tr '\n' ' ')"
[[ ! -s $work/second.log ]] || fail "the second start wrote: $(cat "$work/second.log")"
[[ $vault/backups/auto/lumeno.sqlite -ot $work/second.started ]] || fail "the second start opened the vault (start-up backup)"
exited "$first_pid" && fail "the first program ended"

echo "single instance: a start that cannot reach the first one says so and ends"
rm "$vault/lumeno.sock"
touch "$work/third.started"
later_start third
[[ $(cat "$work/third.log") == "Lumeno is already running on the vault $vault" ]] ||
  fail "the third start wrote other than the one line: $(cat "$work/third.log")"
[[ $vault/backups/auto/lumeno.sqlite -ot $work/third.started ]] || fail "the third start opened the vault (start-up backup)"
count_is 1 || fail "$(window_count) windows after the third start"

echo "single instance: a start on another vault runs side by side"
on two "$bin/lumeno-probe" two
other_pid=$!
wait_until 60 "a second window, on the other vault" count_is 2
wait_until 60 "the other vault's start-up backup" test -f "$(vault_of two)/backups/auto/lumeno.sqlite"
kill -TERM "$other_pid"
wait_until 60 "end of the program on the other vault" exited "$other_pid"
wait "$other_pid" || fail "the program on the other vault exited with $?"
other_pid=

echo "single instance: the first program closes with its exit backup; then the vault opens again"
touch "$work/close.started"
"$bin/send-close-request" "$window"
wait_until 60 "end of the first program" exited "$first_pid"
wait "$first_pid" || fail "the first program exited with $?"
first_pid=
[[ $vault/backups/auto/lumeno.sqlite -nt $work/close.started ]] || fail "the first program left no exit backup"
grep -q "failed" "$work/first.log" && fail "the first program reported a failure on stderr"

on one "$bin/lumeno-probe" again
first_pid=$!
wait_until 60 "a window on the vault again" window_shown
wait_until 90 "ready probe page" page_ready
kill -TERM "$first_pid"
wait_until 60 "end of the program" exited "$first_pid"
wait "$first_pid" || fail "the program exited with $?"
first_pid=
echo "single instance: passed"
