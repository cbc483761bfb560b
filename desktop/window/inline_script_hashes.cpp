/*
 * Finds the inline scripts of an HTML text and turns each into a quoted SHA-256 source. The scan
 * looks for tags in a lowercased copy but cuts the script text from the original, since the hash
 * must cover the exact bytes. The hash sources are then collected without repeats, in order of
 * first appearance.
 */
#include "desktop/window/inline_script_hashes.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace lumeno::desktop {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // Each byte maps to one byte, so an offset found in the lowered copy is valid in the original.
  // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Whether the attributes of an opening tag (the text between "<script" and ">") name src.
bool has_src_attribute(std::string_view attributes) {
  std::string text = lower(attributes);
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '/')) ++i;
    size_t name_start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '=' && text[i] != '/') ++i;
    std::string_view name(text.data() + name_start, i - name_start);
    // The whole name must match, so data-src does not count. Values are skipped below, so the word
    // src inside one, as in title="a src", is not taken for a name.
    if (name == "src") return true;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        char quote = text[i++];
        while (i < text.size() && text[i] != quote) ++i;
        // Steps over the closing quote. With an unclosed quote this leaves i one past the size,
        // which the loop conditions tolerate.
        ++i;
      } else {
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      }
    }
    if (name.empty()) ++i;
  }
  return false;
}

// The end of an opening tag: the first ">" outside a quoted attribute value.
size_t tag_end(std::string_view html, size_t from) {
  // Holds the quote character that opened the current value, or 0 outside one. In data-a="x>y">
  // the first > is passed over and the second ends the tag.
  char quote = 0;
  for (size_t i = from; i < html.size(); ++i) {
    char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

bool is_name_end(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '>' || c == '/'; }

}  // namespace

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> scripts;
  std::string folded = lower(html);
  size_t at = 0;
  while ((at = folded.find("<script", at)) != std::string::npos) {
    size_t after_name = at + 7;
    // Rejects longer names such as <scripts, and a text that stops right after the name.
    if (after_name >= folded.size() || !is_name_end(folded[after_name])) {
      at = after_name;
      continue;
    }
    size_t end = tag_end(html, after_name);
    if (end == std::string_view::npos) break;
    size_t close = folded.find("</script", end + 1);
    if (close == std::string::npos) break;
    if (!has_src_attribute(html.substr(after_name, end - after_name))) {
      scripts.emplace_back(html.substr(end + 1, close - end - 1));
    }
    // Resumes behind the closing tag's name, so a "<script" inside a script's text is never taken
    // for a new element.
    at = close + 8;
  }
  return scripts;
}

std::string sha256_hash_source(std::string_view script) {
  std::array<guint8, 32> digest{};
  // In and out value: the buffer's capacity going in, the digest's length coming out.
  gsize length = digest.size();
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()), static_cast<gssize>(script.size()));
  g_checksum_get_digest(checksum, digest.data(), &length);
  g_checksum_free(checksum);
  // GLib allocates this string, so it is copied into source before g_free.
  gchar* encoded = g_base64_encode(digest.data(), length);
  std::string source = "'sha256-" + std::string(encoded) + "'";
  g_free(encoded);
  return source;
}

std::vector<std::string> inline_script_hash_sources(std::string_view html) {
  std::vector<std::string> sources;
  for (const std::string& script : inline_scripts(html)) {
    std::string source = sha256_hash_source(script);
    if (std::ranges::find(sources, source) == sources.end()) sources.push_back(std::move(source));
  }
  return sources;
}

}  // namespace lumeno::desktop
