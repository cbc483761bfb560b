// Parsing of the URLs the page hands to the network commands, as the URL standard reads them.
// libcurl's URL parser does the work for the special schemes (http, https, ws, wss, ftp, file),
// once the text is prepared the way the standard prepares it: blanks and controls stripped from
// both ends, tabs and line breaks dropped, backslashes read as slashes, blanks percent-encoded.
// The result is one normal form: lower-case scheme and host, the scheme's default port dropped,
// an empty path written as "/". Any other scheme (mailto:, javascript:) is taken as it stands,
// so that the callers refuse it by its scheme.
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
