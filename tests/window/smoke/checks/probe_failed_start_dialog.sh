# A start that fails shows its message in a dialog titled Lumeno, the same text as on standard
# error; no blank window stays behind it, and once the dialog is closed (by its button, or by
# SIGTERM) the program exits with code 101. Three such starts: a file where the vault folder should be, a database that is not
# one, and a folder where the vault's socket goes (the program would run without its guard).
dialog_only() {
  local shown
  shown=$(xdotool search --onlyvisible --name '^Lumeno$' 2>/dev/null) || return 1
  [[ $(wc -l <<<"$shown") == 1 ]] || return 1
  # The dialog, not the main window of 1180 by 760 or more.
  [[ $(xdotool getwindowgeometry --shell "$shown" | sed -n 's/^WIDTH=//p') -lt 1000 ]]
}
exited() { ! kill -0 "$program_pid" 2>/dev/null; }
for failure in vault-is-a-file not-a-database socket-is-a-folder; do
  echo "smoke: $failure"
  use_data "$failure"
  mkdir -p "$(dirname "$vault")"
  case $failure in
    vault-is-a-file) echo "my notes" >"$vault"; expected="Failed to setup app: error encountered during setup hook: " ;;
    not-a-database) mkdir -p "$vault"; printf 'not a database %.0s' {1..300} >"$vault/lumeno.sqlite"
      expected="Failed to setup app: error encountered during setup hook: " ;;
    socket-is-a-folder) mkdir -p "$vault/lumeno.sock"
      expected="Lumeno cannot guard the vault $vault against a second program: lumeno.sock in it is not a socket" ;;
  esac
  "$bin/lumeno-probe" >"$work/$failure.log" 2>&1 &
  program_pid=$!
  says_why() { grep -qF "$expected" "$work/$failure.log"; }
  wait_until 60 "the failure on standard error" says_why
  message=$(grep -F "$expected" "$work/$failure.log" | head -n 1)
  echo "smoke: $message"
  wait_until 60 "the dialog with the message" found_named --program lumeno-probe label "$message"
  wait_until 30 "the dialog alone on the screen" dialog_only
  import -window root "$work/$failure-dialog.png"
  exited && fail "the program ended with its dialog open"
  # Closed by its button, or by SIGTERM as a session's end closes it.
  if [[ $failure == socket-is-a-folder ]]; then
    kill -TERM "$program_pid"
  else
    read -r -a close_button <<<"$(locate_named --program lumeno-probe "push button" Close | centre)"
    xdotool mousemove "${close_button[@]}" click 1
  fi
  wait_until 30 "exit after the dialog" exited
  status=0
  wait "$program_pid" || status=$?
  program_pid=
  ((status == 101)) || fail "$failure: exit code $status, not 101"
done
[[ -d $vault/lumeno.sock ]] || fail "the folder named lumeno.sock was removed"
