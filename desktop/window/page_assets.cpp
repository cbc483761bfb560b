/*
 * Maps a request URI to a stored page file and unpacks it. The raw path is first cleaned and
 * decoded, then looked up by binary search with fallbacks, and the asset found is decompressed
 * into a new string.
 */
#include "desktop/window/page_assets.h"

#include <brotli/decode.h>

#include <algorithm>

namespace lumeno::desktop {

namespace {

const PageAsset* find_exact(const EmbeddedPage& page, std::string_view path) {
  // The binary search relies on the table being sorted by path in string_view order; an unsorted
  // table would make stored files unfindable.
  auto found = std::ranges::lower_bound(page.assets, path, {}, &PageAsset::path);
  if (found == page.assets.end() || found->path != path) return nullptr;
  return &*found;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string page_request_path(std::string_view uri_path) {
  // Cutting comes before decoding, so an escaped %3F stays in the path as a literal question mark.
  uri_path = uri_path.substr(0, uri_path.find_first_of("?#"));
  std::string path;
  path.reserve(uri_path.size() + 1);
  for (size_t i = 0; i < uri_path.size(); ++i) {
    // Needs two characters after the percent sign. "%20" gives 2 * 16 + 0 = 32, a space; a cut-off
    // or non-hex escape is kept as written.
    if (uri_path[i] == '%' && i + 2 < uri_path.size()) {
      int high = hex_value(uri_path[i + 1]);
      int low = hex_value(uri_path[i + 2]);
      if (high >= 0 && low >= 0) {
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    path.push_back(uri_path[i]);
  }
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return path;
}

const PageAsset* find_page_asset(const EmbeddedPage& page, std::string_view path) {
  std::string wanted(path);
  if (const PageAsset* asset = find_exact(page, wanted)) return asset;
  if (const PageAsset* asset = find_exact(page, wanted + ".html")) return asset;
  std::string as_folder = wanted.ends_with('/') ? wanted + "index.html" : wanted + "/index.html";
  if (const PageAsset* asset = find_exact(page, as_folder)) return asset;
  return find_exact(page, "/index.html");
}

core::Result<std::string> inflate_page_asset(const PageAsset& asset) {
  std::string bytes(asset.size, '\0');
  size_t written = asset.size;
  auto* out = reinterpret_cast<uint8_t*>(bytes.data());
  BrotliDecoderResult result =
      BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &written, out);
  // The size is checked too, because a valid stream may inflate to fewer bytes than the table
  // states.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || written != asset.size) {
    return core::plain("page file " + std::string(asset.path) + " is damaged in the executable");
  }
  return bytes;
}

}  // namespace lumeno::desktop
