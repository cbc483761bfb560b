#include "desktop/commands/download_handoff.h"

#include <string_view>

#include "core/text.h"
#include "desktop/platform/absolute_url.h"
#include "desktop/platform/default_browser.h"
#include "desktop/runtime/error_payload.h"

namespace lumeno::desktop {
namespace {

CommandResult refuse(std::string_view message) { return CommandResult::rejection(bad_request_payload(message)); }

}  // namespace

CommandResult update_open_download(const std::string& url) {
  auto parsed = parse_absolute_url(core::trim_unicode_whitespace(url));
  if (!parsed) return refuse("invalid download URL: " + parsed.error().text());
  if (parsed->scheme != "http" && parsed->scheme != "https") return refuse("download URL must use http or https");
  if (auto opened = open_in_default_browser(parsed->normalized); !opened) {
    return refuse("failed to open download URL: " + opened.error().text());
  }
  return CommandResult::success(nullptr);
}

}  // namespace lumeno::desktop
