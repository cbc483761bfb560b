# SIGHUP (the terminal the program was started from closed) ends the program as SIGTERM does:
# exit code 0, the exit backup written, no socket left in the vault. So does a SIGTERM in the
# first moments of a start, before the program watches for it: it waits for the watch, and the
# program then starts and closes as usual instead of ending on the spot (exit code 143). The
# probe is held with its signals not yet watched (LUMENO_PROBE_HOLD_SIGNALS) while SIGTERM comes.
start hangup "$bin/lumeno-probe"
probe_ready
kill -HUP "$program_pid"
finish hangup
[[ ! -e $vault/lumeno.sock ]] || fail "SIGHUP left lumeno.sock behind"

echo "smoke: SIGTERM in the first moments of a start"
export LUMENO_PROBE_HOLD_SIGNALS="$work/signals.hold"
touch "$LUMENO_PROBE_HOLD_SIGNALS"
touch "$work/early.started"
"$bin/lumeno-probe" >"$work/early.log" 2>&1 &
program_pid=$!
unset LUMENO_PROBE_HOLD_SIGNALS
wait_until 60 "the start held before its signals are watched" test -f "$work/signals.hold.reached"
kill -TERM "$program_pid"
sleep 0.5
running || fail "SIGTERM ended the start on the spot"
rm "$work/signals.hold"
finish early
[[ ! -e $vault/lumeno.sock ]] || fail "the early SIGTERM left lumeno.sock behind"
