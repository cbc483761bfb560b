// The hash sources of a document's inline scripts, for the content security policy: every
// <script> element without a src attribute, hashed over its exact text (SHA-256, base64), as
// the web view hashes it when it decides whether the script may run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumeno::desktop {

// The texts of the inline scripts, in document order.
std::vector<std::string> inline_scripts(std::string_view html);

// "'sha256-…'"
std::string sha256_hash_source(std::string_view script);

std::vector<std::string> inline_script_hash_sources(std::string_view html);

}  // namespace lumeno::desktop
