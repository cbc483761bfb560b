# Later starts behind a program that takes no requests (stopped with SIGSTOP, as a hung program
# looks to the user), its queue of requests full. Each later start says in one line that it
# waits, ends on SIGTERM within a second (exit 0) whether it waits for an answer or for the queue,
# and otherwise gives up a minute after it began, with its message on standard error and in a
# dialog (exit 101 once that is closed). None opens the vault or shows a window; the first
# program, let go on, still closes with its exit backup.
exited() { ! kill -0 "$1" 2>/dev/null; }
says() { grep -qxF "$2" "$work/$1.log"; }
later_pids=()
holder_pid=
cleanup_later() {
  kill -CONT "$program_pid" 2>/dev/null || true
  [[ -n $holder_pid ]] && kill "$holder_pid" 2>/dev/null || true
  for pid in "${later_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  cleanup
}
trap cleanup_later EXIT

start first "$bin/lumeno-probe"
probe_ready
waiting_line="Lumeno is already running on the vault $vault and does not answer: waiting for it to end"
gave_up_line="Lumeno is already running on the vault $vault and did not end within 60 seconds: this start gives up (end that program, then start Lumeno again)"
kill -STOP "$program_pid"
touch "$work/later.started"

# later NAME: a later start on the vault, its pid in later_pids.
later() {
  "$bin/lumeno-probe" >"$work/$1.log" 2>&1 &
  later_pids+=($!)
  date +%s >"$work/$1.began"
}

echo "smoke: one start whose request waits in the queue for an answer"
export LUMENO_PROBE_HOLD_SIGNALS="$work/queued.hold"
touch "$LUMENO_PROBE_HOLD_SIGNALS"
later queued
unset LUMENO_PROBE_HOLD_SIGNALS
wait_until 60 "the start at its claim" test -f "$work/queued.hold.reached"
rm "$work/queued.hold"
# Its request goes in the queue a moment after the hold is let go.
sleep 1
echo "smoke: the queue filled"
"$here/../hold_socket_queue.py" "$vault" >"$work/holder.log" 2>&1 &
holder_pid=$!
wait_until 30 "a full queue" grep -q '^full ' "$work/holder.log"
echo "smoke: $(cat "$work/holder.log")"
later full-1
later full-2
wait_until 60 "the first start's line that it waits (full queue)" says full-1 "$waiting_line"
wait_until 60 "the second start's line that it waits (full queue)" says full-2 "$waiting_line"
sleep 1
exited "${later_pids[0]}" && fail "the start waiting for an answer ended on its own: $(cat "$work/queued.log")"

# Each ends on SIGTERM within a second (the time is printed); the check fails only past five, which
# tells an end from a hang without failing on a loaded machine.
index=0
for name in queued full-1 full-2; do
  pid=${later_pids[$index]}
  index=$((index + 1))
  exited "$pid" && fail "$name ended before SIGTERM: $(cat "$work/$name.log")"
  signalled=$(date +%s%N)
  kill -TERM "$pid"
  while ! exited "$pid"; do
    (($(date +%s%N) - signalled < 5000000000)) || fail "$name did not end within five seconds of SIGTERM"
    sleep 0.02
  done
  took=$((($(date +%s%N) - signalled) / 1000000))
  status=0
  wait "$pid" || status=$?
  ((status == 0)) || fail "$name exited with $status after SIGTERM"
  echo "smoke: $name ended $took ms after SIGTERM"
done
later_pids=()
[[ $(xdotool search --onlyvisible --name '^Lumeno$' | wc -l) == 1 ]] || fail "a later start showed a window"

echo "smoke: three more starts give up after a minute"
for name in late-1 late-2 late-3; do later "$name"; done
for name in late-1 late-2 late-3; do
  wait_until 120 "$name giving up" says "$name" "$gave_up_line"
  waited=$(($(date +%s) - $(cat "$work/$name.began")))
  ((waited >= 55)) || fail "$name gave up after $waited s"
  echo "smoke: $name gave up after $waited s"
done
wait_until 60 "the give-up dialogs" found_named --program lumeno-probe label "$gave_up_line"
import -window root "$work/gave-up.png"
index=0
for name in late-1 late-2 late-3; do
  pid=${later_pids[$index]}
  index=$((index + 1))
  kill -TERM "$pid"
  wait_until 30 "$name's end after its dialog" exited "$pid"
  status=0
  wait "$pid" || status=$?
  ((status == 101)) || fail "$name exited with $status after giving up, not 101"
  [[ $(grep -c "Lumeno is already running" "$work/$name.log") == 2 ]] || fail "$name wrote: $(cat "$work/$name.log")"
done
later_pids=()

[[ $vault/backups/auto/lumeno.sqlite -ot $work/later.started ]] || fail "a later start opened the vault (start-up backup)"
kill "$holder_pid"
holder_pid=
kill -CONT "$program_pid"
echo "smoke: the first program, let go on, closes with its exit backup"
probe_ready
"$bin/send-close-request" "$(main_window)"
finish first
