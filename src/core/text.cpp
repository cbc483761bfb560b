/*
 * Multi-byte reading goes through decode_one, whose length 0 marks an ill-formed sequence, and
 * each caller decides what that means. is_valid_utf8 refuses the text, utf8_lossy and utf8_decode
 * put U+FFFD and move on by one byte, scalar_count counts one, and trim_scalars stops trimming.
 * scalar_count therefore agrees with the size of utf8_decode's result on malformed text too.
 */
#include "core/text.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>

namespace lumeno::core {

namespace {

// Decodes one scalar at i; returns its byte length, or 0 for an ill-formed sequence.
size_t decode_one(std::string_view s, size_t i, char32_t& out) {
  auto c = static_cast<unsigned char>(s[i]);
  size_t len;
  char32_t cp;
  if (c < 0x80) {
    out = c;
    return 1;
  } else if ((c & 0xe0) == 0xc0) {
    len = 2;
    cp = c & 0x1f;
  } else if ((c & 0xf0) == 0xe0) {
    len = 3;
    cp = c & 0x0f;
  } else if ((c & 0xf8) == 0xf0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is ill-formed; this also keeps the loop below within
  // bounds.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts with 3, and 3 * 64 + 0x29 gives U+00E9.
    cp = (cp << 6) | (cc & 0x3f);
  }
  // Refuses values written longer than necessary (C0 80 would decode to 0), values above U+10FFFF,
  // and surrogates.
  if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10ffff ||
      (cp >= 0xd800 && cp <= 0xdfff)) {
    return 0;
  }
  out = cp;
  return len;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  char32_t cp;
  for (size_t i = 0; i < bytes.size();) {
    // Runs of ASCII, most of every text read from the vault, eight bytes at a time.
    if (i + 8 <= bytes.size()) {
      uint64_t word;
      // memcpy reads the word at any alignment. The mask tests the top bit of all eight bytes at
      // once, so byte order does not matter.
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t len = decode_one(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  char32_t cp;
  for (size_t i = 0; i < bytes.size();) {
    size_t len = decode_one(bytes, i, cp);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character right after a broken sequence survives: E2
      // 82 41 gives two U+FFFD and then "A".
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::vector<char32_t> utf8_decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    size_t len = decode_one(text, i, cp);
    if (len == 0) {
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

// cp must be a Unicode scalar value, as nothing is checked here. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void utf8_append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

size_t scalar_count(std::string_view text) {
  size_t count = 0;
  char32_t cp;
  for (size_t i = 0; i < text.size(); ++count) {
    size_t len = decode_one(text, i, cp);
    i += len == 0 ? 1 : len;
  }
  return count;
}

bool is_unicode_whitespace(char32_t scalar) { return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE); }

std::string_view trim_unicode_whitespace(std::string_view text) { return trim_scalars(text, is_unicode_whitespace); }

// The result is a view into text and lives no longer than it does. Malformed bytes at either end
// stop the trimming there and are kept, without being shown to drop.
std::string_view trim_scalars(std::string_view text, bool (*drop)(char32_t)) {
  size_t begin = 0;
  char32_t cp;
  while (begin < text.size()) {
    size_t len = decode_one(text, begin, cp);
    if (len == 0 || !drop(cp)) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last scalar.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80 && end - start < 4) --start;
    size_t len = decode_one(text, start, cp);
    // The decoded scalar must end exactly at end. In "a", blank, stray 80, the step back lands on
    // the blank, whose length 1 falls short of end, so nothing is cut.
    if (len == 0 || start + len != end || !drop(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim_unicode_whitespace(text).empty(); }

}  // namespace lumeno::core
