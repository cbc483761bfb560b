# The files of the guard changed under a running program, as a cleaning tool or a careless user
# changes them. With lumeno.lock removed, a second start on the vault still finds it held: it
# brings the hidden window back and exits 0 without opening the vault, and the first program's
# socket stays. With a file of the user's own put in place of lumeno.sock, the exit leaves that
# file as it is.
windows() { xdotool search --onlyvisible --name '^Lumeno$' 2>/dev/null || true; }
exited() { ! kill -0 "$1" 2>/dev/null; }

start first "$bin/lumeno-probe"
probe_ready
window=$(main_window)

echo "smoke: lumeno.lock removed, then a second start"
rm "$vault/lumeno.lock"
xdotool windowunmap "$window"
wait_until 30 "hidden window" bash -c "[[ -z \$(xdotool search --onlyvisible --name '^Lumeno\$' 2>/dev/null) ]]"
touch "$work/second.started"
"$bin/lumeno-probe" >"$work/second.log" 2>&1 &
second_pid=$!
wait_until 60 "end of the second start" exited "$second_pid"
status=0
wait "$second_pid" || status=$?
second_pid=
((status == 0)) || fail "the second start exited with $status: $(cat "$work/second.log")"
wait_until 30 "the first window brought back" window_mapped
[[ $(windows) == "$window" ]] || fail "other windows than the first one: $(windows | tr '\n' ' ')"
[[ ! -s $work/second.log ]] || fail "the second start wrote: $(cat "$work/second.log")"
[[ $vault/backups/auto/lumeno.sqlite -ot $work/second.started ]] || fail "the second start opened the vault (start-up backup)"
[[ -S $vault/lumeno.sock ]] || fail "the first program's socket was removed"
running || fail "the first program ended"

echo "smoke: a file of the user's own at lumeno.sock, then the exit"
rm "$vault/lumeno.sock"
echo "my notes" >"$vault/lumeno.sock"
"$bin/send-close-request" "$window"
finish first
[[ -f $vault/lumeno.sock && $(cat "$vault/lumeno.sock") == "my notes" ]] || fail "the exit removed or changed the user's file at lumeno.sock"
