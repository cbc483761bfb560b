# A second start while the first program takes its exit backup (its window gone, its lock still
# held) is not told that a window comes forward: it says in one line that it waits, waits for the
# first one to end, then starts as usual. In the end one program runs, with its window. The first
# one is held before its exit backup (LUMENO_PROBE_HOLD_EXIT_BACKUP) until the second one waits.
windows_gone() { [[ -z $(main_window) ]]; }
exited() { ! kill -0 "$1" 2>/dev/null; }
make_vault exit
export LUMENO_PROBE_HOLD_EXIT_BACKUP="$work/exit-backup.hold"
touch "$LUMENO_PROBE_HOLD_EXIT_BACKUP"
start first "$bin/lumeno-probe" exit
unset LUMENO_PROBE_HOLD_EXIT_BACKUP
probe_ready
"$bin/send-close-request" "$(main_window)"
wait_until 60 "the first window gone" windows_gone
running || fail "the first program ended without its exit backup"

touch "$work/second.started"
"$bin/lumeno-probe" >"$work/second.log" 2>&1 &
second_pid=$!
waiting_line="Lumeno is already running on the vault $vault and does not answer: waiting for it to end"
says_it_waits() { grep -qxF "$waiting_line" "$work/second.log"; }
wait_until 60 "the second start's line that it waits" says_it_waits
exited "$second_pid" && fail "the second start ended while the first one was still ending: $(cat "$work/second.log")"
windows_gone || fail "a window while the first program ends"
[[ $vault/backups/auto/lumeno.sqlite -ot $work/second.started ]] || fail "the second start opened the vault while the first one ended"

rm "$work/exit-backup.hold"
finish first
program_pid=$second_pid
second_pid=
wait_until 60 "the second program's window" window_mapped
probe_ready
[[ $(xdotool search --onlyvisible --name '^Lumeno$' | wc -l) == 1 ]] || fail "more than one window"
# One line about the first program: that it waits (the page's console lines come after it).
[[ $(grep -c "Lumeno is already running" "$work/second.log") == 1 ]] || fail "the second program wrote: $(cat "$work/second.log")"
touch "$work/second.started"
"$bin/send-close-request" "$(main_window)"
finish second
