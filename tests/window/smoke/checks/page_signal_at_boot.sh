# SIGTERM while the page boots still ends the program with exit code 0 and the exit backup.
make_vault page
start page-boot "$bin/lumeno" page
kill -TERM "$program_pid"
signalled=$SECONDS
finish page-boot 20
echo "smoke: ended $((SECONDS - signalled)) s after SIGTERM"
