/*
 * Downloads a JSON manifest over HTTPS and reports whether the version it names is newer than the
 * running one. The checks form a chain from URL through client, response, status and body to the
 * version, and the first that fails ends the call with a message. A missing download is no
 * failure, only a null in the answer.
 */
#include "desktop/commands/update_check.h"

#include <string_view>

#include "core/text.h"
#include "desktop/platform/absolute_url.h"
#include "desktop/platform/app_version.h"
#include "desktop/runtime/error_payload.h"
#include "desktop/platform/version_compare.h"

namespace lumeno::desktop {
namespace {

// The platform key of the manifest format shared with the update server.
constexpr const char* kPlatform = "windows";

}  // namespace

CommandResult update_check(const std::string& manifest_url, const HttpsTestOverrides& overrides) {
  const std::string_view trimmed = core::trim_unicode_whitespace(manifest_url);
  if (trimmed.empty()) return bad_request("update manifest URL is required");
  auto url = parse_absolute_url(trimmed);
  if (!url) return bad_request("invalid update manifest URL: " + url.error().text());
  if (url->scheme != "https") return bad_request("update manifest URL must use https");

  auto client = HttpsClient::create(apply_overrides(kUpdateCheckTimeout, overrides));
  if (!client) return bad_request("failed to create update client: " + client.error().text());
  // The request uses the normalized form from the same parse whose scheme was just checked, not
  // the raw text.
  const std::optional<HttpsResponse> response = client->get(url->normalized);
  if (!response) return bad_request("无法连接到服务器，请检查网络后重试");
  if (response->status < 200 || response->status > 299) {
    return bad_request("检查更新失败（服务器返回 " + std::to_string(response->status) + "）");
  }

  constexpr std::string_view kMalformed = "更新信息格式异常，请稍后重试";
  if (!response->body_complete) return bad_request(kMalformed);
  // With exceptions off, a syntax error gives a discarded value, which the next line tests,
  // instead of a throw.
  core::Json manifest = core::Json::parse(response->body, nullptr, /*allow_exceptions=*/false);
  if (manifest.is_discarded()) return bad_request(kMalformed);

  // Valid JSON need not be an object: [] or 5 parses, but can hold no version, so it gets the
  // message of a missing one.
  if (!manifest.is_object()) return bad_request("更新信息缺少版本号");
  const auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) return bad_request("更新信息缺少版本号");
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
  // Moved last: the version and the download were copied out before, so nothing still reads the
  // emptied value.
  result["manifest"] = std::move(manifest);
  return CommandResult::success(std::move(result));
}

}  // namespace lumeno::desktop
