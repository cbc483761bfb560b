# The right-click menus of the real page under keys typed as X key events, as WebKitGTK hands
# them over: Tab to a map card, Shift+F10 opens that card's own menu (not its state box's), the
# arrows walk to a state and Enter moves the idea there, as the vault then says; the Menu key
# opens the menu of a card deep in a scrolled card list. Screenshots, kept in WORK_DIR, show that
# menu over the list and the help dialog over the settings pane, with no scroll bar above them.
ideas=()
for n in $(seq 1 14); do
  ideas+=("{\"id\":$n,\"cmd\":\"idea_add\",\"args\":{\"title\":\"Idea number $n\",\"body\":\"\"}}")
done
make_vault menus "${ideas[@]}"
start menus "$bin/lumeno" menus
painted() { [[ $(import -window root png:- 2>/dev/null | convert png:- -format '%k' info:) -gt 8 ]]; }
wait_until 90 "painted page" painted
wait_until 90 "the map's New Idea button on the accessibility bus" found "push button" ideas.newIdea

focused() { locate_named --focused; }
focused_is() { [[ $(focused) == "$1" ]]; }
# tab_to_card: Tab until a map card (a toggle button named after its idea) holds the focus.
tab_to_card() {
  local presses
  for presses in $(seq 1 40); do
    [[ $(focused) == "toggle button: Idea number "* ]] && return 0
    xdotool key Tab
    sleep 0.2
  done
  fail "Tab never reached a map card (the focus is on: $(focused))"
}
rename=$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["ideas.renameIdea"])' "$dictionary")

# Tab to a card, Shift+F10, the arrows to the state Active, Enter.
tab_to_card
card=$(focused)
card=${card#toggle button: }
xdotool key shift+F10
wait_until 30 "the card's menu, its first entry focused" focused_is "menu item: $rename"
import -window root "$work/menus-card-menu.png"
xdotool key Down Down
wait_until 30 "the focus on the menu's state entry" focused_is "menu item: Active"
xdotool key Return

# in_vault SQL [PARAMETER]: the rows of a query on the running program's vault, read from a copy
# of its database, one line per row.
in_vault() {
  local copy
  copy=$(copy_live_database stored-copy) || return 1
  /usr/bin/python3 - "$copy/lumeno.sqlite" "$@" 2>/dev/null <<'PY'
import sqlite3, sys
for row in sqlite3.connect(sys.argv[1]).execute(sys.argv[2], tuple(sys.argv[3:])):
    print(*row, sep="|")
PY
}
moved() { [[ $(in_vault "SELECT title FROM ideas WHERE workflow_state_id = 'wfstate_active'") == "$card" ]]; }
wait_until 30 "\"$card\", and it alone, moved to Active in the vault" moved
[[ $(in_vault "SELECT count(*) FROM ideas WHERE workflow_state_id = 'wfstate_inbox'") == 13 ]] ||
  fail "the other ideas left the inbox"

# The Menu key on a card deep in the inbox's card list, just scrolled by the wheel (Shift held),
# so that a scroll bar would show.
tab_to_card
read -r -a at <<<"$(locate_named "toggle button" "$(focused | sed 's/^toggle button: //')" | centre)"
xdotool mousemove "${at[@]}" keydown shift click 5 click 5 keyup shift
for _ in $(seq 1 7); do xdotool key Tab; done
card=$(focused)
[[ $card == "toggle button: Idea number "* ]] || fail "the focus left the card list: $card"
xdotool key Menu
wait_until 30 "the menu of the card in the scrolled list" focused_is "menu item: $rename"
sleep 0.3
import -window root "$work/menus-over-card-list.png"
xdotool key Escape
wait_until 30 "the focus back on the card" focused_is "$card"

# The help dialog over the settings pane, scrolled by the wheel just before.
read -r -a settings_item <<<"$(locate "push button" module.settings | inner_right)"
xdotool mousemove "${settings_item[@]}" click 1
wait_until 30 "the settings' help button" found "push button" settings.openHelp
read -r -a help_button <<<"$(locate "push button" settings.openHelp | centre)"
xdotool mousemove "${help_button[@]}" click 5
sleep 0.3
read -r -a help_button <<<"$(locate "push button" settings.openHelp | centre)"
xdotool mousemove "${help_button[@]}" click 1
wait_until 30 "the help dialog" found dialog help.title
sleep 0.5
import -window root "$work/menus-help-dialog.png"

running || fail "lumeno ended while keys were typed"
"$bin/send-close-request" "$(main_window)"
finish menus
