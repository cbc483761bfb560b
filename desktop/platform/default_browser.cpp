#include "desktop/platform/default_browser.h"

#include <gio/gio.h>

namespace lumeno::desktop {

core::Status open_in_default_browser(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  std::string message = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return core::plain(std::move(message));
}

}  // namespace lumeno::desktop
