// The standard reason phrases of HTTP status codes (the IANA registry of RFC 9110), for
// messages that name a server's answer.
#pragma once

#include <optional>
#include <string_view>

namespace lumeno::desktop {

// nullopt for a number that has no registered phrase.
std::optional<std::string_view> standard_reason_phrase(long status);

}  // namespace lumeno::desktop
