#include "api_dto/json_writer.h"

#include <charconv>

#include "core/json_text.h"
#include "core/text.h"

namespace lumeno::core {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  size_t start = out.size();
  out.push_back('"');
  size_t plain_from = 0;
  bool ascii = true;
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') {
      ascii = ascii && byte < 0x80;
      continue;
    }
    out.append(text.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0xF]);
    }
  }
  out.append(text.substr(plain_from));
  out.push_back('"');
  // The JSON writer replaces invalid UTF-8; such a text is written again its way, so both agree.
  if (!ascii && !is_valid_utf8(text)) {
    out.resize(start);
    out += compact_json(Json(std::string(text)));
  }
}

void append_json_integer(std::string& out, int64_t value) {
  char digits[24];
  auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

}  // namespace lumeno::core
