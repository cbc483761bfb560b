#!/usr/bin/env bash
# Smoke test of the desktop program under Xvfb: usage smoke.sh BIN_DIR WORK_DIR.
# lumeno-probe (the program with the probe page of test_page/) shows the page's own checks as
# the window's colour, answers Ctrl+Space and holds the close while it saves, also when the
# close comes from SIGTERM (from its third start it holds the close for good, as a hung page
# would); its ideas are read back from the exit backup. lumeno, when built, is started on the
# real page: it must map, paint, open its new-idea editor on Ctrl+Space, save an idea typed
# into it and close with its backups; a state box resized just before SIGTERM must be saved,
# and SIGTERM while the vault is opened or the page boots must still end it with exit code 0
# and its backup. The real page's controls are found on the accessibility bus by role and name
# (a11y_locate.py), as assistive technology finds them, not at fixed pixels. Waits poll with
# generous limits; the screenshots stay in WORK_DIR.
set -euo pipefail

bin=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
dictionary="$here/../../frontend/src/locales/zh.json"

# A session bus of our own carries the accessibility bus. Both keep their sockets in WORK_DIR
# and end with the test, so smoke tests that run side by side never meet on a shared bus.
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
# pixel X Y: the colour at a point of the screen (the window sits at its top left corner).
pixel() { import -window root png:- 2>/dev/null | convert png:- -format "%[pixel:p{$1,$2}]" info: 2>/dev/null; }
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
running() { kill -0 "$program_pid" 2>/dev/null; }

start() {  # start NAME PROGRAM [DATA]: a start on the data folder DATA (default: a new one)
  export XDG_DATA_HOME="$work/${3:-$1}-data"
  vault="$XDG_DATA_HOME/app.lumeno.local/LumenoVault"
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

# live_titles: the same from the running program's vault, read from a copy of its database.
live_titles() {
  local copy="$work/live-copy"
  rm -rf "$copy"
  mkdir -p "$copy"
  cp "$vault/lumeno.sqlite" "$copy/" 2>/dev/null || return 0
  cp "$vault/lumeno.sqlite-wal" "$copy/" 2>/dev/null || true
  echo '{"id":1,"cmd":"idea_list","args":{}}' | "$bin/lumeno-cmdhost" --vault "$copy" 2>/dev/null |
    grep -o '"title":"[^"]*"' | sed 's/"title":"//; s/"$//' | sort
}

echo "smoke: probe page on $DISPLAY"
start probe "$bin/lumeno-probe"
wait_until 90 "ready probe page" page_settled "srgb(16,160,80)"
import -window root "$work/probe-ready.png"
xdotool key ctrl+space
wait_until 30 "first quick capture in the page" colour_is "srgb(16,96,224)"
xdotool key ctrl+space
wait_until 30 "second quick capture in the page" colour_is "srgb(16,160,160)"
"$bin/send-close-request" "$(main_window)"
finish probe
expected="probe: added through the bridge
probe: lumeno:quick-capture 1 payload null
probe: lumeno:quick-capture 2 payload null
probe: saved while the close was held
probe: start 1"
titles=$(backed_up_titles)
[[ $titles == "$expected" ]] || fail "exit backup holds other ideas than the page added: $titles"

echo "smoke: SIGTERM closes through the page's close hold; web storage outlives the program"
start probe-term "$bin/lumeno-probe" probe
wait_until 90 "ready probe page" page_settled "srgb(16,160,80)"
# A second program finds Ctrl+Space held by the first: it says so and goes on.
first_pid=$program_pid
XDG_DATA_HOME="$work/second-data" "$bin/lumeno-probe" >"$work/second.log" 2>&1 &
second_pid=$!
held_line() { grep -q "failed to register the global shortcut Ctrl+Space: another program holds the key" "$work/second.log"; }
wait_until 60 "report of the held shortcut" held_line
wait_until 60 "second window" bash -c "[[ \$(xdotool search --onlyvisible --name '^Lumeno\$' | wc -l) -ge 2 ]]"
kill -0 "$second_pid" 2>/dev/null || fail "the second program ended after the refused shortcut"
kill -TERM "$second_pid"
wait "$second_pid" || fail "the second program exited with $?"
second_pid=
program_pid=$first_pid
kill -TERM "$program_pid"
finish probe-term
backed_up_titles | grep -qx "probe: start 2" || fail "the second start did not find the first one's local storage"
held=$(backed_up_titles | grep -cx "probe: saved while the close was held" || true)
((held == 2)) || fail "SIGTERM went past the page's close hold (saves made while held: $held of 2)"

echo "smoke: an answer of more than a megabyte reaches the page whole"
# 2,000 ideas whose titles are 198 characters, mostly three-byte ones: their listing is about
# 1.4 MB of JSON. The vault is made by the command host, without its backups, so the start is
# seen to take its own.
export XDG_DATA_HOME="$work/probe-large-data"
vault="$XDG_DATA_HOME/app.lumeno.local/LumenoVault"
mkdir -p "$vault"
filler=$(printf '大%.0s' $(seq 180))
{
  for i in $(seq 0 1999); do
    printf '{"id":%d,"cmd":"idea_add","args":{"title":"probe: large %d %s","body":""}}\n' "$i" "$i" "$filler"
  done
  echo '{"id":2000,"cmd":"idea_add","args":{"title":"probe: large answer of 2000","body":""}}'
} | "$bin/lumeno-cmdhost" --vault "$vault" >"$work/probe-large-vault.log" 2>&1 || fail "the command host could not make the large vault"
rm -rf "$vault/backups"
start probe-large "$bin/lumeno-probe" probe-large
wait_until 90 "ready probe page" page_settled "srgb(16,160,80)"
"$bin/send-close-request" "$(main_window)"
finish probe-large
backed_up_titles | grep -qx "probe: large answer whole" || fail "the listing of more than a megabyte did not reach the page whole"

echo "smoke: a page that holds the close for good: SIGTERM waits, then exits after its grace time"
start probe-hung "$bin/lumeno-probe" probe
wait_until 90 "ready probe page" page_settled "srgb(16,160,80)"
kill -TERM "$program_pid"
signalled=$SECONDS
sleep 1
running || fail "SIGTERM ended the program without waiting for the page's close"
finish probe-hung 30
echo "smoke: ended $((SECONDS - signalled)) s after SIGTERM"

if [[ -x $bin/lumeno ]]; then
  echo "smoke: the real page"
  # locate [--corner] ROLE KEY: "X Y WIDTH HEIGHT" of the control whose accessible name is the
  # Chinese text of dictionary key KEY (the page's default language).
  locate() { "$here/a11y_locate.py" --dictionary "$dictionary" "$@"; }
  # locate_named [--corner] ROLE NAME: the same for a name that is no dictionary text.
  locate_named() { "$here/a11y_locate.py" "$@"; }
  found() { locate "$@" >/dev/null; }
  found_named() { locate_named "$@" >/dev/null; }
  # A point inside a box of "X Y WIDTH HEIGHT": its centre, or with "inner-right" 12 px left of
  # its right edge (a rail item's background, clear of its icon and label).
  centre() { awk '{ printf "%d %d", $1 + $3 / 2, $2 + $4 / 2 }'; }
  inner_right() { awk '{ printf "%d %d", $1 + $3 - 12, $2 + $4 / 2 }'; }

  # A vault welcomed before: the page's first-start welcome dialog would cover the rail.
  mkdir -p "$work/page-data/app.lumeno.local/LumenoVault"
  touch "$work/page-data/app.lumeno.local/LumenoVault/.welcome_seeded"
  start page "$bin/lumeno"
  painted() { [[ $(import -window root png:- 2>/dev/null | convert png:- -format '%k' info:) -gt 8 ]]; }
  wait_until 90 "painted page" painted
  # Quick capture switches the page to its ideas module and opens a new-idea editor: leave the
  # ideas for the settings, press Ctrl+Space, and the ideas item's highlight must come back;
  # then a title typed into the editor and saved is an idea_add of the real page, which must be
  # in the exit backup.
  wait_until 90 "module rail on the accessibility bus" found "push button" module.settings
  read -r -a ideas_item <<<"$(locate "push button" module.ideas | inner_right)"
  read -r -a settings_item <<<"$(locate "push button" module.settings | inner_right)"
  # Settled: the two items differ (one highlighted) and neither changes over a second.
  rail_settled() {
    local ideas settings
    ideas=$(pixel "${ideas_item[@]}")
    settings=$(pixel "${settings_item[@]}")
    sleep 1
    [[ $ideas != "$settings" && $(pixel "${ideas_item[@]}") == "$ideas" && $(pixel "${settings_item[@]}") == "$settings" ]]
  }
  wait_until 90 "module rail past the boot splash" rail_settled
  highlighted=$(pixel "${ideas_item[@]}")
  import -window root "$work/page.png"
  xdotool mousemove "${settings_item[@]}" click 1
  wait_until 30 "other module than ideas" pixel_is_not "${ideas_item[@]}" "$highlighted"
  import -window root "$work/page-settings.png"
  xdotool key ctrl+space
  wait_until 30 "ideas module after Ctrl+Space" pixel_is "${ideas_item[@]}" "$highlighted"
  wait_until 30 "new-idea editor's title field" found entry ideas.createTitleLabel
  import -window root "$work/page-quick-capture.png"
  read -r -a title_field <<<"$(locate entry ideas.createTitleLabel | centre)"
  read -r -a save_button <<<"$(locate "push button" ideaEditor.save | centre)"
  xdotool mousemove "${title_field[@]}" click 1
  xdotool type --delay 20 "Smoke idea typed into the window"
  sleep 1  # the web process takes the last keys before the click
  xdotool mousemove "${save_button[@]}" click 1
  saved() { live_titles | grep -qx "Smoke idea typed into the window"; }
  wait_until 60 "idea saved through the page" saved
  import -window root "$work/page-saved.png"
  running || fail "lumeno ended after Ctrl+Space"
  "$bin/send-close-request" "$(main_window)"
  finish page
  backed_up_titles | grep -qx "Smoke idea typed into the window" || fail "the exit backup lacks the idea saved through the page"

  echo "smoke: SIGTERM right after a state box is resized: the page saves it before the exit"
  # inbox_size: "WIDTH HEIGHT" of the state box Inbox as the vault holds it, read from a copy.
  inbox_size() {
    local copy="$work/vault-copy"
    rm -rf "$copy"
    cp -r "$vault" "$copy"
    echo '{"id":1,"cmd":"workflow_get","args":{}}' | "$bin/lumeno-cmdhost" --vault "$copy" 2>/dev/null |
      /usr/bin/python3 -c 'import json, sys
states = json.loads(sys.stdin.readline())["value"]["states"]
print(*next((round(s["width"]), round(s["height"])) for s in states if s["name"] == "Inbox"))'
  }
  before=$(inbox_size)
  start page-term "$bin/lumeno" page
  wait_until 90 "state box Inbox on the accessibility bus" found_named panel Inbox
  read -r -a corner <<<"$(locate_named --corner panel Inbox | centre)"
  import -window root "$work/page-term-before.png"
  # The save waits 300 ms after the resize; SIGTERM comes 150 ms after it, once the page has
  # taken the release.
  xdotool mousemove "${corner[@]}" mousedown 1 mousemove $((corner[0] + 20)) $((corner[1] + 15)) \
    mousemove $((corner[0] + 60)) $((corner[1] + 40)) mouseup 1
  sleep 0.15
  kill -TERM "$program_pid"
  finish page-term
  after=$(inbox_size)
  echo "smoke: Inbox was $before, is $after"
  read -r width_before height_before <<<"$before"
  read -r width_after height_after <<<"$after"
  ((width_after > width_before && height_after > height_before)) ||
    fail "the state box resized before SIGTERM was not saved: Inbox was $before, is $after"

  echo "smoke: SIGTERM while the vault is opened at start still ends with the exit backup"
  export XDG_DATA_HOME="$work/page-start-data"
  vault="$XDG_DATA_HOME/app.lumeno.local/LumenoVault"
  "$bin/lumeno" >"$work/page-start.log" 2>&1 &
  program_pid=$!
  # Polled closely: the signal should come while the vault is still being opened.
  deadline=$((SECONDS + 60))
  until [[ -d $vault ]]; do
    ((SECONDS < deadline)) || fail "no vault folder within 60s"
    sleep 0.01
  done
  touch "$work/page-start.started"
  kill -TERM "$program_pid"
  finish page-start 20

  echo "smoke: SIGTERM while the page boots still ends with the exit backup"
  start page-boot "$bin/lumeno" page
  kill -TERM "$program_pid"
  signalled=$SECONDS
  finish page-boot 20
  echo "smoke: ended $((SECONDS - signalled)) s after SIGTERM"
fi
echo "smoke: passed"
