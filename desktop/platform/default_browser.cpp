/*
 * Launches the default handler for a URL through GIO and turns a failure into a core error.
 */
#include "desktop/platform/default_browser.h"

#include <gio/gio.h>

#include "desktop/platform/web_engine_environment.h"

namespace lumeno::desktop {

core::Status open_in_default_browser(const std::string& url) {
  GAppLaunchContext* context = g_app_launch_context_new();
  // Must come before the launch, which takes the child's environment from this context.
  leave_web_engine_settings_out(context);
  GError* error = nullptr;
  bool launched = g_app_info_launch_default_for_uri(url.c_str(), context, &error);
  g_object_unref(context);
  if (launched) return {};
  // Copied because g_clear_error frees the original.
  std::string message = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return core::plain(std::move(message));
}

}  // namespace lumeno::desktop
