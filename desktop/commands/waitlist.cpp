/*
 * Posts an email address as JSON to the HTTPS endpoint the caller names and reduces the reply to
 * success or a message. Address and endpoint are checked before the client is created, so a
 * refused input sends nothing.
 */
#include "desktop/commands/waitlist.h"

#include <string_view>

#include "core/json_text.h"
#include "core/text.h"
#include "desktop/platform/absolute_url.h"
#include "desktop/platform/app_version.h"
#include "desktop/platform/http_status_text.h"

namespace lumeno::desktop {
namespace {

// Sent under two keys, source_surface and utm_source, so a change here alters both.
constexpr const char* kSurface = "in_app";

std::string interest_body(std::string_view email) {
  return core::compact_json(core::Json{{"app_version", std::string(kAppVersion)},
                                       {"email", std::string(email)},
                                       {"source_surface", kSurface},
                                       {"utm_source", kSurface}});
}

}  // namespace

CommandResult waitlist_record_interest(const std::string& email, const std::string& endpoint,
                                       const HttpsTestOverrides& overrides) {
  const std::string_view address = core::trim_unicode_whitespace(email);
  if (address.find('@') == std::string_view::npos || address.size() <= 4) {
    return CommandResult::rejection("请输入有效的邮箱地址");
  }
  // Taken as given: the parser itself drops the blanks and controls around a URL.
  auto url = parse_absolute_url(endpoint);
  if (!url) return CommandResult::rejection("invalid endpoint: " + url.error().text());
  if (url->scheme != "https") return CommandResult::rejection("endpoint must use https");

  auto client = HttpsClient::create(apply_overrides(kWaitlistTimeout, overrides));
  if (!client) return CommandResult::rejection("network error: " + client.error().text());
  const std::optional<HttpsResponse> response = client->post_json(url->normalized, interest_body(address));
  if (!response) return CommandResult::rejection("无法连接到服务器，请稍后重试");

  const long status = response->status;
  // A 409 Conflict is answered like a 2xx, so the caller cannot tell the two apart.
  if (status == 409 || (status >= 200 && status <= 299)) return CommandResult::success(nullptr);
  // A status without a standard phrase gets the placeholder, so the message keeps its shape.
  const std::optional<std::string_view> phrase = standard_reason_phrase(status);
  return CommandResult::rejection("注册失败 (" + std::to_string(status) + " " +
                                  std::string(phrase.value_or("<unknown status code>")) + ")");
}

}  // namespace lumeno::desktop
