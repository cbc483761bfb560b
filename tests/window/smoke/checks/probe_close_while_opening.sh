# A close while the vault is still being opened (the opening held by LUMENO_PROBE_HOLD_OPENING):
# the window goes at once, by the window manager's close or by SIGTERM alike; once the opening
# ends, the save the page handed in before the close is written and the exit backup holds it. And
# a second SIGTERM while the page holds the close takes the window away at once, while the exit
# backup (held by LUMENO_PROBE_HOLD_EXIT_BACKUP) is still to come.
windows_gone() { [[ -z $(main_window) ]]; }
export LUMENO_PROBE_HOLD_OPENING="$work/opening.hold"
for close in window-manager SIGTERM; do
  echo "smoke: closed by $close while the vault opens"
  touch "$LUMENO_PROBE_HOLD_OPENING"
  use_data "$close"
  "$bin/lumeno-probe" >"$work/$close.log" 2>&1 &
  program_pid=$!
  touch "$work/$close.started"
  wait_until 60 "mapped window titled Lumeno" window_mapped
  wait_until 60 "the page's first save handed in" colour_is "srgb(96,64,128)"
  if [[ $close == SIGTERM ]]; then kill -TERM "$program_pid"; else "$bin/send-close-request" "$(main_window)"; fi
  wait_until 30 "the window gone while the vault opens" windows_gone
  running || fail "the program ended before its vault was opened"
  [[ ! -e $vault/backups/auto/lumeno.sqlite ]] || fail "the vault was opened while held"
  rm "$LUMENO_PROBE_HOLD_OPENING"
  finish "$close"
  backed_up_titles | grep -qx "probe: sent at boot" || fail "the save sent before the close ($close) is not in the exit backup"
done
unset LUMENO_PROBE_HOLD_OPENING

echo "smoke: a second SIGTERM while the page holds the close"
make_vault hung '{"id":1,"cmd":"idea_add","args":{"title":"probe: hold every close","body":""}}'
export LUMENO_PROBE_HOLD_EXIT_BACKUP="$work/exit-backup.hold"
touch "$LUMENO_PROBE_HOLD_EXIT_BACKUP"
start hung "$bin/lumeno-probe" hung
unset LUMENO_PROBE_HOLD_EXIT_BACKUP
probe_ready
kill -TERM "$program_pid"
wait_until 30 "the page holding the close" colour_is "srgb(192,112,16)"
kill -TERM "$program_pid"
wait_until 30 "the window gone before the exit backup" windows_gone
running || fail "the program ended without its exit backup"
rm "$work/exit-backup.hold"
finish hung
