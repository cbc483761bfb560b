#include "desktop/platform/absolute_url.h"

#include <curl/curl.h>

#include <memory>

namespace lumeno::desktop {
namespace {

struct UrlHandleFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

struct CurlTextFree {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextFree>;

// C0 controls and the space, which the URL standard strips from both ends.
bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view strip_c0_and_space(std::string_view text) {
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  return text;
}

core::Error parser_error(CURLUcode code) { return core::plain(curl_url_strerror(code)); }

core::Result<std::string> get_part(CURLU* handle, CURLUPart part, unsigned flags) {
  char* raw = nullptr;
  const CURLUcode code = curl_url_get(handle, part, &raw, flags);
  CurlText text(raw);
  if (code != CURLUE_OK) return parser_error(code);
  return std::string(text.get());
}

void lower_ascii(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

}  // namespace

core::Result<AbsoluteUrl> parse_absolute_url(std::string_view text) {
  const std::string input(strip_c0_and_space(text));
  // The parser reads a C string: an embedded NUL would silently cut the URL short.
  if (input.find('\0') != std::string::npos) return parser_error(CURLUE_MALFORMED_INPUT);

  // A fresh handle for every parse, so nothing of an earlier URL can fill a gap in this one.
  UrlHandle handle(curl_url());
  if (!handle) return parser_error(CURLUE_OUT_OF_MEMORY);
  // Schemes libcurl does not fetch are still URLs; refusing them is the caller's decision.
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) return parser_error(code);

  char* raw_host = nullptr;
  code = curl_url_get(handle.get(), CURLUPART_HOST, &raw_host, 0);
  CurlText host(raw_host);
  if (code == CURLUE_OK) {
    std::string lowered(host.get());
    lower_ascii(lowered);
    code = curl_url_set(handle.get(), CURLUPART_HOST, lowered.c_str(), 0);
    if (code != CURLUE_OK) return parser_error(code);
  } else if (code != CURLUE_NO_HOST) {
    return parser_error(code);
  }

  AbsoluteUrl url;
  url.scheme = TRY(get_part(handle.get(), CURLUPART_SCHEME, 0));
  lower_ascii(url.scheme);
  url.normalized = TRY(get_part(handle.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT));
  return url;
}

}  // namespace lumeno::desktop
