#include "desktop/window/gtk/global_shortcut.h"

#include <gdk/gdkx.h>
#include <keybinder.h>

#include <iostream>

namespace lumeno::desktop {

namespace {

constexpr const char* kAccelerator = "<Ctrl>space";

void on_pressed(const char*, void* data) { (*static_cast<std::function<void()>*>(data))(); }

}  // namespace

void register_quick_capture_shortcut(std::function<void()> pressed) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    std::cerr << "failed to register the global shortcut Ctrl+Space: the display is not X11\n";
    return;
  }
  keybinder_init();
  auto* handler = new std::function<void()>(std::move(pressed));  // for the whole run
  // Xlib's default error handler would end the process on a key grabbed elsewhere (BadAccess);
  // keybinder traps its own grab, the trap here covers whatever it leaves unsynchronised.
  gdk_x11_display_error_trap_push(display);
  gboolean bound = keybinder_bind(kAccelerator, on_pressed, handler);
  gdk_display_sync(display);
  gint error = gdk_x11_display_error_trap_pop(display);
  if (!bound || error != 0) {
    if (bound) keybinder_unbind(kAccelerator, on_pressed);
    // The accelerator is fixed and valid, so a refusal is a grab that another client holds.
    std::cerr << "failed to register the global shortcut Ctrl+Space: another program holds the key\n";
  }
}

}  // namespace lumeno::desktop
