// Parsing of the URLs the page hands to the network commands. libcurl's URL parser does the
// work; on top of it the text is stripped of leading and trailing blanks and control characters
// (as the URL standard does) and the result is brought to one normal form: lower-case scheme and
// host, the scheme's default port dropped, an empty path written as "/".
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace lumeno::desktop {

struct AbsoluteUrl {
  std::string scheme;      // lower case
  std::string normalized;  // the whole URL in normal form
};

// Fails with the parser's description of the problem (such as "Bad scheme") when the text is
// not an absolute URL.
core::Result<AbsoluteUrl> parse_absolute_url(std::string_view text);

}  // namespace lumeno::desktop
