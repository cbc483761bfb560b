# The real page maps and paints; Ctrl+Space switches it to its ideas module and opens a new-idea
# editor; a title typed into the editor and saved is an idea_add of the real page, which must be
# in the exit backup.
# A vault welcomed before: the page's first-start welcome dialog would cover the rail.
use_data page
mkdir -p "$vault"
touch "$vault/.welcome_seeded"
start page "$bin/lumeno"
painted() { [[ $(import -window root png:- 2>/dev/null | convert png:- -format '%k' info:) -gt 8 ]]; }
wait_until 90 "painted page" painted
# Leave the ideas for the settings, press Ctrl+Space, and the ideas item's highlight must come
# back.
wait_until 90 "module rail on the accessibility bus" found "push button" module.settings
read -r -a ideas_item <<<"$(locate "push button" module.ideas | inner_right)"
read -r -a settings_item <<<"$(locate "push button" module.settings | inner_right)"
# Settled: the two items differ (one highlighted) and neither changes over a second.
rail_settled() {
  local ideas settings
  ideas=$(pixel "${ideas_item[@]}")
  settings=$(pixel "${settings_item[@]}")
  sleep 1
  [[ $ideas != "$settings" && $(pixel "${ideas_item[@]}") == "$ideas" && $(pixel "${settings_item[@]}") == "$settings" ]]
}
wait_until 90 "module rail past the boot splash" rail_settled
highlighted=$(pixel "${ideas_item[@]}")
import -window root "$work/page.png"
xdotool mousemove "${settings_item[@]}" click 1
wait_until 30 "other module than ideas" pixel_is_not "${ideas_item[@]}" "$highlighted"
import -window root "$work/page-settings.png"
press_quick_capture
wait_until 30 "ideas module after Ctrl+Space" pixel_is "${ideas_item[@]}" "$highlighted"
wait_until 30 "new-idea editor's title field" found entry ideas.createTitleLabel
import -window root "$work/page-quick-capture.png"
read -r -a title_field <<<"$(locate entry ideas.createTitleLabel | centre)"
read -r -a save_button <<<"$(locate "push button" ideaEditor.save | centre)"
xdotool mousemove "${title_field[@]}" click 1
xdotool type --delay 20 "Smoke idea typed into the window"
# The web process takes the last keys before the click.
typed() { [[ $(locate --text entry ideas.createTitleLabel) == "Smoke idea typed into the window" ]]; }
wait_until 30 "the typed title in the field" typed
xdotool mousemove "${save_button[@]}" click 1
saved() { live_titles | grep -qx "Smoke idea typed into the window"; }
wait_until 60 "idea saved through the page" saved
import -window root "$work/page-saved.png"
running || fail "lumeno ended after Ctrl+Space"
"$bin/send-close-request" "$(main_window)"
finish page
backed_up_titles | grep -qx "Smoke idea typed into the window" || fail "the exit backup lacks the idea saved through the page"
