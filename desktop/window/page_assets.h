// The page's files as the executable carries them: one table sorted by path, each file
// Brotli-compressed, written at build time by lumeno-embed-page from the built page. The shell
// looks a request's path up here (with the fallbacks of find_page_asset) and serves the file
// inflated.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "desktop/runtime/vocabulary.h"

namespace lumeno::desktop {

struct PageAsset {
  std::string_view path;  // under the page root, with a leading "/"
  std::span<const unsigned char> compressed;
  size_t size = 0;  // inflated
  std::string_view mime;
};

struct EmbeddedPage {
  std::span<const PageAsset> assets;  // sorted by path
  // The hash sources ("'sha256-…'") of the inline scripts of "/index.html".
  std::span<const std::string_view> inline_script_hashes;
};

// The page built from frontend/dist into the program (generated code).
const EmbeddedPage& embedded_page();

// The request path as stored: percent-escapes decoded, query and fragment dropped, "" -> "/".
std::string page_request_path(std::string_view uri_path);

// The file for a request path; a path that is not stored falls back to the same path with
// ".html" or "/index.html" appended and, failing those, to "/index.html". Null only when the
// page has no "/index.html".
const PageAsset* find_page_asset(const EmbeddedPage& page, std::string_view path);

// The file's bytes; fails when the stored bytes are not the Brotli stream of `size` bytes.
core::Result<std::string> inflate_page_asset(const PageAsset& asset);

}  // namespace lumeno::desktop
