# SIGTERM while the vault is opened at start still ends the program with exit code 0 and the
# exit backup.
use_data page-start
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
