// What the program needs of the shell's window "main": a platform (GTK here; a Windows or
// macOS shell beside it) implements these, and the quick-capture handler uses nothing else.
#pragma once

#include <functional>
#include <string_view>

#include "desktop/runtime/vocabulary.h"

namespace lumeno::desktop {

class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  virtual core::Status show() = 0;
  virtual core::Status set_focus() = 0;
  // Sends an event to every page of the window; `sent` learns whether the page took it.
  virtual void emit_to_page(std::string_view event, const core::Json& payload,
                            std::move_only_function<void(core::Status)> sent) = 0;
};

}  // namespace lumeno::desktop
