# The probe page's own checks pass, Ctrl+Space reaches the page twice, and a close request is held
# while the page saves: the exit backup holds exactly what the page added.
start probe "$bin/lumeno-probe"
probe_ready
import -window root "$work/probe-ready.png"
press_quick_capture
wait_until 30 "first quick capture in the page" colour_is "srgb(16,96,224)"
press_quick_capture
wait_until 30 "second quick capture in the page" colour_is "srgb(16,160,160)"
"$bin/send-close-request" "$(main_window)"
finish probe
expected="probe: added through the bridge
probe: lumeno:quick-capture 1 payload null
probe: lumeno:quick-capture 2 payload null
probe: saved while the close was held
probe: sent at boot
probe: start 1"
titles=$(backed_up_titles)
[[ $titles == "$expected" ]] || fail "exit backup holds other ideas than the page added: $titles"
