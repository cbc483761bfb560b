# One program per vault. lumeno-probe runs on a vault with its window hidden; a second start on
# the same vault must bring that window back and exit 0 without opening the vault (no start-up
# backup of its own) or showing a window; with the first one out of reach (its socket gone) a
# third start must still leave the vault alone and say in one line that Lumeno is already running
# on the vault and that it waits for it to end, and SIGTERM ends that wait with exit 0. A start on
# another vault runs side by side; the first program still closes with its exit backup, and once
# it has ended the vault opens again.
windows() { xdotool search --onlyvisible --name '^Lumeno$' 2>/dev/null || true; }
window_count() { windows | grep -c . || true; }
count_is() { [[ $(window_count) == "$1" ]]; }
window_shown() { [[ -n $(xdotool search --onlyvisible --name '^Lumeno$' 2>/dev/null) ]]; }
window_hidden() { ! window_shown; }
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
echo "smoke: the first program on $DISPLAY"
on one "$bin/lumeno-probe" first
program_pid=$!
wait_until 60 "vault with its start-up backup" test -f "$vault/backups/auto/lumeno.sqlite"
wait_until 60 "mapped window titled Lumeno" window_shown
probe_ready
window=$(windows | head -n 1)

echo "smoke: a second start brings the hidden window back and ends"
xdotool windowunmap "$window"
wait_until 30 "hidden window" window_hidden
touch "$work/second.started"
later_start second
wait_until 30 "the first window brought back" window_shown
[[ $(windows) == "$window" ]] || fail "other windows than the first one: $(windows | tr '\n' ' ')"
[[ ! -s $work/second.log ]] || fail "the second start wrote: $(cat "$work/second.log")"
[[ $vault/backups/auto/lumeno.sqlite -ot $work/second.started ]] || fail "the second start opened the vault (start-up backup)"
exited "$program_pid" && fail "the first program ended"

echo "smoke: a start that cannot reach the first one says it waits for it to end; a signal ends the wait"
rm "$vault/lumeno.sock"
touch "$work/third.started"
on one "$bin/lumeno-probe" third
second_pid=$!
says_it_waits() {
  [[ $(cat "$work/third.log") == "Lumeno is already running on the vault $vault and does not answer: waiting for it to end" ]]
}
wait_until 60 "the third start's one line that it waits" says_it_waits
count_is 1 || fail "$(window_count) windows while the third start waits"
kill -TERM "$second_pid"
wait_until 60 "end of the third start" exited "$second_pid"
wait "$second_pid" || fail "the third start exited with $?"
second_pid=
says_it_waits || fail "the third start wrote other than the one line: $(cat "$work/third.log")"
[[ $vault/backups/auto/lumeno.sqlite -ot $work/third.started ]] || fail "the third start opened the vault (start-up backup)"
count_is 1 || fail "$(window_count) windows after the third start"

echo "smoke: a start on another vault runs side by side"
on two "$bin/lumeno-probe" two
second_pid=$!
wait_until 60 "a second window, on the other vault" count_is 2
wait_until 60 "the other vault's start-up backup" test -f "$(vault_of two)/backups/auto/lumeno.sqlite"
kill -TERM "$second_pid"
wait_until 60 "end of the program on the other vault" exited "$second_pid"
wait "$second_pid" || fail "the program on the other vault exited with $?"
second_pid=

echo "smoke: the first program closes with its exit backup; then the vault opens again"
touch "$work/close.started"
"$bin/send-close-request" "$window"
wait_until 60 "end of the first program" exited "$program_pid"
wait "$program_pid" || fail "the first program exited with $?"
program_pid=
[[ $vault/backups/auto/lumeno.sqlite -nt $work/close.started ]] || fail "the first program left no exit backup"
grep -q "failed" "$work/first.log" && fail "the first program reported a failure on stderr"

on one "$bin/lumeno-probe" again
program_pid=$!
wait_until 60 "a window on the vault again" window_shown
probe_ready
kill -TERM "$program_pid"
wait_until 60 "end of the program" exited "$program_pid"
wait "$program_pid" || fail "the program exited with $?"
program_pid=
