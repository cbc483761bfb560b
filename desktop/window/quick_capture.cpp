/*
 * Reacts to the press of one exact shortcut by showing and focusing the window, then sending the
 * page an event. Other shortcuts, releases and a null window do nothing.
 */
#include "desktop/window/quick_capture.h"

namespace lumeno::desktop {

void on_quick_capture_shortcut(ShellWindow* main_window, const Shortcut& fired, ShortcutState state, std::ostream& err) {
  if (fired != kQuickCaptureShortcut || state != ShortcutState::Pressed) return;
  if (main_window == nullptr) return;
  if (auto shown = main_window->show(); !shown.ok()) {
    err << "failed to show Lumeno window: " << shown.error().text() << "\n";
  }
  if (auto focused = main_window->set_focus(); !focused.ok()) {
    err << "failed to focus Lumeno window: " << focused.error().text() << "\n";
  }
  // The callback keeps a reference to err, so the stream must outlive it.
  main_window->emit_to_page(kQuickCaptureEvent, nullptr, [&err](core::Status sent) {
    if (!sent.ok()) err << "failed to emit quick capture event: " << sent.error().text() << "\n";
  });
}

}  // namespace lumeno::desktop
