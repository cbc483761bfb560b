#include "desktop/commands/update_check.h"

#include <string_view>

#include "core/text.h"
#include "desktop/platform/absolute_url.h"
#include "desktop/platform/app_version.h"
#include "desktop/runtime/error_payload.h"
#include "desktop/platform/version_compare.h"

namespace lumeno::desktop {
namespace {

CommandResult refuse(std::string_view message) { return CommandResult::rejection(bad_request_payload(message)); }

// The platform key of the manifest format shared with the update server.
constexpr const char* kPlatform = "windows";

}  // namespace

CommandResult update_check(const std::string& manifest_url, const HttpsTestOverrides& overrides) {
  const std::string_view trimmed = core::trim_unicode_whitespace(manifest_url);
  if (trimmed.empty()) return refuse("update manifest URL is required");
  auto url = parse_absolute_url(trimmed);
  if (!url) return refuse("invalid update manifest URL: " + url.error().text());
  if (url->scheme != "https") return refuse("update manifest URL must use https");

  auto client = HttpsClient::create(apply_overrides(kUpdateCheckTimeout, overrides));
  if (!client) return refuse("failed to create update client: " + client.error().text());
  const std::optional<HttpsResponse> response = client->get(url->normalized);
  if (!response) return refuse("无法连接到服务器，请检查网络后重试");
  if (response->status < 200 || response->status > 299) {
    return refuse("检查更新失败（服务器返回 " + std::to_string(response->status) + "）");
  }

  constexpr std::string_view kMalformed = "更新信息格式异常，请稍后重试";
  if (!response->body_complete) return refuse(kMalformed);
  core::Json manifest = core::Json::parse(response->body, nullptr, /*allow_exceptions=*/false);
  if (manifest.is_discarded()) return refuse(kMalformed);

  if (!manifest.is_object()) return refuse("更新信息缺少版本号");
  const auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) return refuse("更新信息缺少版本号");
  const std::string latest = version->get<std::string>();

  core::Json download = nullptr;
  if (const auto downloads = manifest.find("downloads"); downloads != manifest.end() && downloads->is_object()) {
    if (const auto platform = downloads->find(kPlatform); platform != downloads->end()) download = *platform;
  }

  core::Json result = core::Json::object();
  result["current_version"] = std::string(kAppVersion);
  result["download"] = std::move(download);
  result["latest_version"] = latest;
  result["platform"] = kPlatform;
  result["update_available"] = is_newer_version(latest, kAppVersion);
  result["manifest"] = std::move(manifest);
  return CommandResult::success(std::move(result));
}

}  // namespace lumeno::desktop
