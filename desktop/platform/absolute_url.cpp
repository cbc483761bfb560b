#include "desktop/platform/absolute_url.h"

#include "desktop/platform/curl_library.h"

#include <memory>
#include <string>

namespace lumeno::desktop {
namespace {

struct UrlHandleFree {
  const CurlLibrary* curl;
  void operator()(CURLU* handle) const { curl->url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

struct CurlTextFree {
  const CurlLibrary* curl;
  void operator()(char* text) const { curl->free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextFree>;

// C0 controls and the space, which the URL standard strips from both ends.
bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view strip_c0_and_space(std::string_view text) {
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  return text;
}

// The scheme at the start of the text as the URL standard reads it (a letter, then letters,
// digits, "+", "-" or "."), lower-cased, or empty when the text does not start with one.
std::string leading_scheme(std::string_view text) {
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.empty() || !alpha(text.front())) return {};
  size_t end = 1;
  while (end < text.size() && (alpha(text[end]) || digit(text[end]) || text[end] == '+' || text[end] == '-' ||
                               text[end] == '.')) {
    ++end;
  }
  if (end == text.size() || text[end] != ':') return {};
  std::string scheme(text.substr(0, end));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scheme;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// Blanks and controls: the URL standard percent-encodes them in a path, query or fragment, and
// libcurl refuses them as they stand.
bool needs_percent_encoding(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f;
}

// A special URL made ready for libcurl the way the URL standard reads it: any run of slashes or
// backslashes after the scheme is "//" (not for "file", whose slashes count), a backslash before
// the query is "/", and blanks and controls are percent-encoded after the host.
std::string prepare_special(std::string_view text, std::string_view scheme) {
  std::string out(text.substr(0, scheme.size() + 1));
  std::string_view rest = text.substr(scheme.size() + 1);
  if (scheme != "file") {
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    out += "//";
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  bool after_host = scheme == "file";
  bool in_query = false;
  for (char c : rest) {
    if (c == '?' || c == '#') in_query = true;
    if (c == '\\' && !in_query) c = '/';
    if (c == '/' || c == '?' || c == '#') after_host = true;
    if (after_host && needs_percent_encoding(c)) {
      out += '%';
      out += kHex[static_cast<unsigned char>(c) >> 4];
      out += kHex[static_cast<unsigned char>(c) & 0x0f];
    } else {
      out += c;
    }
  }
  return out;
}

core::Error parser_error(const CurlLibrary& curl, CURLUcode code) { return core::plain(curl.url_strerror(code)); }

core::Result<std::string> get_part(const CurlLibrary& curl, CURLU* handle, CURLUPart part, unsigned flags) {
  char* raw = nullptr;
  const CURLUcode code = curl.url_get(handle, part, &raw, flags);
  CurlText text(raw, {&curl});
  if (code != CURLUE_OK) return parser_error(curl, code);
  return std::string(text.get());
}

void lower_ascii(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

}  // namespace

core::Result<AbsoluteUrl> parse_absolute_url(std::string_view text) {
  std::string input(strip_c0_and_space(text));
  // The parser reads a C string: an embedded NUL would silently cut the URL short.
  if (input.find('\0') != std::string::npos) return parser_error(*TRY(curl_library()), CURLUE_MALFORMED_INPUT);
  // Tabs and line breaks anywhere are dropped, as the URL standard does.
  std::erase_if(input, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });

  // A scheme without a fixed shape (mailto:, javascript:, data:) is an absolute URL all the
  // same; libcurl cannot read it, and the callers refuse it by its scheme.
  const std::string scheme = leading_scheme(input);
  if (!scheme.empty() && !is_special_scheme(scheme)) {
    return AbsoluteUrl{scheme, scheme + input.substr(scheme.size())};
  }
  if (!scheme.empty()) input = prepare_special(input, scheme);

  const CurlLibrary& curl = *TRY(curl_library());
  // A fresh handle for every parse, so nothing of an earlier URL can fill a gap in this one.
  UrlHandle handle(curl.url(), {&curl});
  if (!handle) return parser_error(curl, CURLUE_OUT_OF_MEMORY);
  // Schemes libcurl does not fetch are still URLs; refusing them is the caller's decision.
  CURLUcode code = curl.url_set(handle.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) return parser_error(curl, code);

  char* raw_host = nullptr;
  code = curl.url_get(handle.get(), CURLUPART_HOST, &raw_host, 0);
  CurlText host(raw_host, {&curl});
  if (code == CURLUE_OK) {
    std::string lowered(host.get());
    lower_ascii(lowered);
    code = curl.url_set(handle.get(), CURLUPART_HOST, lowered.c_str(), 0);
    if (code != CURLUE_OK) return parser_error(curl, code);
  } else if (code != CURLUE_NO_HOST) {
    return parser_error(curl, code);
  }

  AbsoluteUrl url;
  url.scheme = TRY(get_part(curl, handle.get(), CURLUPART_SCHEME, 0));
  lower_ascii(url.scheme);
  url.normalized = TRY(get_part(curl, handle.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT));
  return url;
}

}  // namespace lumeno::desktop
