# SIGTERM right after a state box is resized: the page saves the new size before the exit.
# Runs alone: SIGTERM must come after the page has taken the release and before its 300 ms save,
# and the load of other checks beside it would move either.
# inbox_size: "WIDTH HEIGHT" of the state box Inbox as the vault holds it, read from a copy.
inbox_size() {
  local copy="$work/vault-copy"
  rm -rf "$copy"
  cp -r "$vault" "$copy"
  echo '{"id":1,"cmd":"workflow_get","args":{}}' | "$bin/lumeno-cmdhost" --vault "$copy" 2>/dev/null |
    /usr/bin/python3 -c 'import json, sys
states = json.loads(sys.stdin.readline())["value"]["states"]
print(*next((round(s["width"]), round(s["height"])) for s in states if s["name"] == "Inbox"))'
}
make_vault page
before=$(inbox_size)
start page-term "$bin/lumeno" page
wait_until 90 "state box Inbox on the accessibility bus" found_named panel Inbox
read -r -a corner <<<"$(locate_named --corner panel Inbox | centre)"
import -window root "$work/page-term-before.png"
# The save waits 300 ms after the resize; SIGTERM comes 150 ms after it, once the page has
# taken the release.
xdotool mousemove "${corner[@]}" mousedown 1 mousemove $((corner[0] + 20)) $((corner[1] + 15)) \
  mousemove $((corner[0] + 60)) $((corner[1] + 40)) mouseup 1
sleep 0.15
kill -TERM "$program_pid"
finish page-term
after=$(inbox_size)
echo "smoke: Inbox was $before, is $after"
read -r width_before height_before <<<"$before"
read -r width_after height_after <<<"$after"
((width_after > width_before && height_after > height_before)) ||
  fail "the state box resized before SIGTERM was not saved: Inbox was $before, is $after"
