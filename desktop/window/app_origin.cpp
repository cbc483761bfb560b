/*
 * Builds and tests URIs by plain text comparison, with no parsing or percent-decoding; origin()
 * joins scheme and host for the functions that deal with the app's own pages.
 */
#include "desktop/window/app_origin.h"

#include <algorithm>
#include <cctype>

#include "desktop/window/app_config.h"

namespace lumeno::desktop {

namespace {

std::string origin() { return std::string(kAppScheme) + "://" + std::string(kAppHost); }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  // Folds the text but not the prefix, so the prefix must be given in lower case.
  return std::ranges::equal(text.substr(0, prefix.size()), prefix,
                            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::string app_entry_uri() { return origin() + std::string(kPageEntry); }

bool is_app_uri(std::string_view uri) {
  std::string prefix = origin();
  if (!uri.starts_with(prefix)) return false;
  std::string_view rest = uri.substr(prefix.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string_view app_uri_path(std::string_view uri) {
  // The clamp keeps substr from throwing on a URI shorter than the origin.
  std::string_view rest = uri.substr(std::min(uri.size(), origin().size()));
  return rest.substr(0, rest.find_first_of("?#"));
}

bool is_browser_uri(std::string_view uri) {
  return starts_with_ignoring_case(uri, "https://") || starts_with_ignoring_case(uri, "http://");
}

}  // namespace lumeno::desktop
