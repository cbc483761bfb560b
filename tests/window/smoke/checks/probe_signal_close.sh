# SIGTERM closes through the page's close hold, and web storage outlives the program: the second
# start on the same data folder finds the count the first one left.
start probe "$bin/lumeno-probe"
probe_ready
"$bin/send-close-request" "$(main_window)"
finish probe
start probe-term "$bin/lumeno-probe" probe
probe_ready
kill -TERM "$program_pid"
finish probe-term
backed_up_titles | grep -qx "probe: start 2" || fail "the second start did not find the first one's local storage"
held=$(backed_up_titles | grep -cx "probe: saved while the close was held" || true)
((held == 2)) || fail "SIGTERM went past the page's close hold (saves made while held: $held of 2)"
