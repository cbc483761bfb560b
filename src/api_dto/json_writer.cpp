#include "api_dto/json_writer.h"

#include <cstring>

#include "core/json_text.h"
#include "core/text.h"

namespace lumeno::core {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// True when one of the word's eight bytes is zero.
constexpr uint64_t any_zero_byte(uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// True when one of the eight bytes needs an escape: a control character, a quote or a
// backslash. Bytes from 0x80 up are reported separately by their high bit.
constexpr uint64_t any_escape_byte(uint64_t word) {
  uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighBits;
  return below_space | any_zero_byte(word ^ (kOnes * '"')) | any_zero_byte(word ^ (kOnes * '\\'));
}

char* write_escape(char* out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out++ = '\\';
  switch (byte) {
    case '"':
    case '\\':
      *out++ = static_cast<char>(byte);
      break;
    case '\b':
      *out++ = 'b';
      break;
    case '\t':
      *out++ = 't';
      break;
    case '\n':
      *out++ = 'n';
      break;
    case '\f':
      *out++ = 'f';
      break;
    case '\r':
      *out++ = 'r';
      break;
    default:
      out = write_literal(out, "u00");
      *out++ = kHex[byte >> 4];
      *out++ = kHex[byte & 0xF];
  }
  return out;
}

}  // namespace

char* write_json_string(char* out, std::string_view text) {
  char* const start = out;
  const char* bytes = text.data();
  const size_t size = text.size();
  uint64_t seen = 0;  // every byte or'ed in: its high bits tell whether any was non-ASCII
  *out++ = '"';
  size_t i = 0;
  while (i < size) {
    // Most texts need no escape at all: eight bytes are looked at and copied in one go.
    if (i + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      if (!any_escape_byte(word)) {
        std::memcpy(out, &word, sizeof word);
        out += sizeof word;
        i += sizeof word;
        seen |= word;
        continue;
      }
    }
    auto byte = static_cast<unsigned char>(bytes[i++]);
    seen |= byte;
    if (byte >= 0x20 && byte != '"' && byte != '\\') {
      *out++ = static_cast<char>(byte);
    } else {
      out = write_escape(out, byte);
    }
  }
  *out++ = '"';
  // The JSON writer replaces invalid UTF-8; such a text is written again its way, so both
  // agree. Its text fits the bound: a replaced byte becomes three bytes, an escape six.
  if ((seen & kHighBits) != 0 && !is_valid_utf8(text)) {
    std::string replaced = compact_json(Json(std::string(text)));
    std::memcpy(start, replaced.data(), replaced.size());
    return start + replaced.size();
  }
  return out;
}

// Two digits at a time from a table; a listing writes three numbers for every row.
char* write_json_integer(char* out, int64_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  char digits[20];
  char* first = digits + sizeof digits;
  while (magnitude >= 100) {
    first -= 2;
    std::memcpy(first, kPairs + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    first -= 2;
    std::memcpy(first, kPairs + 2 * magnitude, 2);
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  size_t count = static_cast<size_t>(digits + sizeof digits - first);
  std::memcpy(out, first, count);
  return out + count;
}

void append_json_string(std::string& out, std::string_view text) {
  size_t old = out.size();
  out.resize_and_overwrite(old + json_string_bound(text.size()),
                           [&](char* buffer, size_t) { return write_json_string(buffer + old, text) - buffer; });
}

void append_json_string_or_null(std::string& out, std::optional<std::string_view> text) {
  if (text) {
    append_json_string(out, *text);
  } else {
    out += "null";
  }
}

void append_json_integer(std::string& out, int64_t value) {
  size_t old = out.size();
  out.resize_and_overwrite(old + kJsonIntegerBound,
                           [&](char* buffer, size_t) { return write_json_integer(buffer + old, value) - buffer; });
}

}  // namespace lumeno::core
