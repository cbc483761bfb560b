// The system-wide shortcut Ctrl+Space: it brings the window forward and tells the page to open
// a new-idea editor (the event "lumeno:quick-capture", payload null).
#pragma once

#include <ostream>
#include <string_view>

#include "desktop/window/shell_window.h"

namespace lumeno::desktop {

enum class ShortcutModifier : unsigned { Control = 1u << 0, Shift = 1u << 1, Alt = 1u << 2, Super = 1u << 3 };

struct Shortcut {
  unsigned modifiers = 0;  // ShortcutModifier bits
  std::string_view key;    // the key's name ("space")

  bool operator==(const Shortcut&) const = default;
};

enum class ShortcutState { Pressed, Released };

inline constexpr Shortcut kQuickCaptureShortcut{static_cast<unsigned>(ShortcutModifier::Control), "space"};
inline constexpr std::string_view kQuickCaptureEvent = "lumeno:quick-capture";

// `main_window` is null when the window "main" is gone. Each step runs whether or not the one
// before it failed; failures are single lines on `err`.
void on_quick_capture_shortcut(ShellWindow* main_window, const Shortcut& fired, ShortcutState state, std::ostream& err);

}  // namespace lumeno::desktop
