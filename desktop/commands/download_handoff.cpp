/*
 * Trims, parses and checks the link before opening it, returning at the first step that fails, so
 * the browser is reached only with an http or https URL.
 */
#include "desktop/commands/download_handoff.h"

#include <string_view>

#include "core/text.h"
#include "desktop/platform/absolute_url.h"
#include "desktop/platform/default_browser.h"
#include "desktop/runtime/error_payload.h"

namespace lumeno::desktop {

CommandResult update_open_download(const std::string& url) {
  auto parsed = parse_absolute_url(core::trim_unicode_whitespace(url));
  if (!parsed) return bad_request("invalid download URL: " + parsed.error().text());
  // Needed after parsing because an absolute URL may name another scheme, such as file.
  if (parsed->scheme != "http" && parsed->scheme != "https") return bad_request("download URL must use http or https");
  if (auto opened = open_in_default_browser(parsed->normalized); !opened) {
    return bad_request("failed to open download URL: " + opened.error().text());
  }
  return CommandResult::success(nullptr);
}

}  // namespace lumeno::desktop
