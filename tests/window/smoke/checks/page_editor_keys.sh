# The idea editor of the real page under keys typed as X key events, as WebKitGTK hands them
# over: Ctrl+Space puts the caret in the new idea's title, so typed text becomes its title;
# Tab then Shift+Tab (X11's ISO_Left_Tab) leaves a line as it was with the focus in the text
# area; Ctrl+Z undoes typing, a bold and a code block over a selection, Ctrl+Shift+Z and Ctrl+Y
# redo them (in the title field as well), and the autosave stores each time what is shown.
make_vault keys
start keys "$bin/lumeno" keys
painted() { [[ $(import -window root png:- 2>/dev/null | convert png:- -format '%k' info:) -gt 8 ]]; }
wait_until 90 "painted page" painted
wait_until 90 "the map's New Idea button on the accessibility bus" found "push button" ideas.newIdea
# The focus where a person leaves it before pressing Ctrl+Space: on the rail, in another module.
# Clicked until the ideas module is gone: the boot splash may still take the first click.
read -r -a settings_item <<<"$(locate "push button" module.settings | inner_right)"
settings_shown() {
  xdotool mousemove "${settings_item[@]}" click 1
  sleep 0.5
  ! found "push button" ideas.newIdea
}
wait_until 60 "the settings module" settings_shown
press_quick_capture
wait_until 30 "new-idea editor's title field" found entry ideas.createTitleLabel
title="Caught by Ctrl+Space"
xdotool type --delay 30 "$title"
title_shown() { [[ $(locate --text entry ideas.createTitleLabel) == "$title" ]]; }
wait_until 30 "the keys typed after Ctrl+Space in the title field" title_shown
import -window root "$work/keys-quick-capture.png"
read -r -a save_button <<<"$(locate "push button" ideaEditor.save | centre)"
xdotool mousemove "${save_button[@]}" click 1
# stored_is TITLE BODY: the vault of the running program holds one idea, with this title and
# body; read from a copy of its database (the command host under the sanitizers took seconds a
# read on a loaded machine, and the check reads after every key).
stored_is() {
  local copy
  copy=$(copy_live_database stored-copy) || return 1
  /usr/bin/python3 - "$copy/lumeno.sqlite" "$1" "$2" 2>/dev/null <<'PY'
import sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute("SELECT title, body FROM ideas").fetchall()
sys.exit(0 if rows == [(sys.argv[2], sys.argv[3])] else 1)
PY
}
wait_until 60 "the new idea saved under the typed title" stored_is "$title" ""
shown_body_is() {
  locate --text entry ideas.detailsPlaceholder |
    /usr/bin/python3 -c 'import sys; sys.exit(0 if sys.stdin.read()[:-1] == sys.argv[1] else 1)' "$1"
}
# body_is BODY: the vault holds the idea with this body and the text area shows it.
body_is() { stored_is "$title" "$1" && shown_body_is "$1"; }

# The created idea's editor: the text area.
wait_until 30 "the created idea's text area" found entry ideas.detailsPlaceholder
read -r -a text_area <<<"$(locate entry ideas.detailsPlaceholder | centre)"
xdotool mousemove "${text_area[@]}" click 1
xdotool type --delay 30 "line"
wait_until 30 "typed body" body_is line
xdotool key Tab
wait_until 30 "the line indented by Tab" body_is "  line"
xdotool key shift+Tab
# Shift+Tab selects the line it outdented; End and a key typed land in the text area only if
# the focus stayed there.
xdotool key End
xdotool type --delay 30 "!"
wait_until 30 "the line outdented by Shift+Tab, the focus still in the text area" body_is 'line!'
import -window root "$work/keys-outdent.png"

# Typing over the whole text, undone and redone.
xdotool key ctrl+a
xdotool type --delay 30 "Typed words"
wait_until 30 "typed text" body_is "Typed words"
xdotool key ctrl+z
wait_until 30 "typing undone by Ctrl+Z" body_is 'line!'
xdotool key ctrl+shift+z
wait_until 30 "typing redone by Ctrl+Shift+Z" body_is "Typed words"
# Bold over the last word.
xdotool key ctrl+End ctrl+shift+Left ctrl+b
wait_until 30 "bold over the selected word" body_is "Typed **words**"
xdotool key ctrl+z
wait_until 30 "bold undone by Ctrl+Z" body_is "Typed words"
xdotool key ctrl+y
wait_until 30 "bold redone by Ctrl+Y" body_is "Typed **words**"
# A code block over the whole sentence, by the toolbar's button.
xdotool key ctrl+a
read -r -a code_block <<<"$(locate "push button" mdEditor.codeBlock | centre)"
xdotool mousemove "${code_block[@]}" click 1
wait_until 30 "a code block in place of the sentence" body_is $'```\n\n```\n'
import -window root "$work/keys-code-block.png"
xdotool key ctrl+z
wait_until 30 "the sentence back after Ctrl+Z" body_is "Typed **words**"
import -window root "$work/keys-undone.png"
xdotool key ctrl+shift+z
wait_until 30 "the code block again after Ctrl+Shift+Z" body_is $'```\n\n```\n'

# The title field: typing undone and redone there too.
read -r -a title_field <<<"$(locate entry ideas.createTitleLabel | centre)"
xdotool mousemove "${title_field[@]}" click 1
xdotool key End
xdotool type --delay 30 " too"
wait_until 30 "the longer title saved" stored_is "$title too" $'```\n\n```\n'
xdotool key ctrl+z
wait_until 30 "the title's typing undone by Ctrl+Z" stored_is "$title" $'```\n\n```\n'
xdotool key ctrl+y
wait_until 30 "the title's typing redone by Ctrl+Y" stored_is "$title too" $'```\n\n```\n'

running || fail "lumeno ended while keys were typed"
"$bin/send-close-request" "$(main_window)"
finish keys
