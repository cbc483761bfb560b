# A second program finds Ctrl+Space held by the first: it says so and goes on, and ends cleanly.
start probe "$bin/lumeno-probe"
probe_ready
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
finish probe
