# A page that holds the close for good: SIGTERM waits for it, then the program exits after its
# grace time, with exit code 0 and the exit backup.
make_vault probe-hung '{"id":1,"cmd":"idea_add","args":{"title":"probe: hold every close","body":""}}'
start probe-hung "$bin/lumeno-probe"
probe_ready
kill -TERM "$program_pid"
signalled=$SECONDS
sleep 1
running || fail "SIGTERM ended the program without waiting for the page's close"
finish probe-hung 30
echo "smoke: ended $((SECONDS - signalled)) s after SIGTERM"
