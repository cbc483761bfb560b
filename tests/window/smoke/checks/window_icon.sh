# The window carries the program's icon for the window manager, handed over once the window is
# up: its _NET_WM_ICON holds the 256 px icon.
make_vault icon
start icon "$bin/lumeno-probe" icon
# The start of the property: the icon's width and height.
has_icon() {
  local head
  head=$(xprop -id "$(main_window)" -len 16 -notype 32c _NET_WM_ICON 2>/dev/null) || return 1
  [[ $head == "_NET_WM_ICON = 256, 256"* ]]
}
wait_until 30 "window icon of 256 px" has_icon
probe_ready
"$bin/send-close-request" "$(main_window)"
finish icon
