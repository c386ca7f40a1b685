// html_escape.cpp - escaping text and attribute values for serialisation.
#include "html_escape.hpp"

#include "text/utf8.hpp"

namespace service::html_escape {
namespace {

enum class Context { Text, Attribute, Raw };

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Noncharacters: U+FDD0 to U+FDEF and the last two code points of every plane.
[[nodiscard]] bool is_noncharacter(char32_t c) noexcept {
  return (c >= U'\uFDD0' && c <= U'\uFDEF') || (c & 0xFFFEU) == 0xFFFEU;
}

// A character from U+0080 on, at `i`: written as it is unless ill-formed, a C1 control or a
// noncharacter. Returns the bytes it took.
std::size_t append_non_ascii(std::string& out, std::string_view in, std::size_t i, Context context) {
  const text::utf8::Unit unit = text::utf8::decode_at(in, i);
  const char32_t c = unit.code_point;
  if (!unit.valid || c <= U'\u009F' || is_noncharacter(c)) {
    out += kReplacement;
  } else if (c == U'\u00A0' && context != Context::Raw) {
    out += "&nbsp;";
  } else {
    out.append(in.substr(i, unit.length));
  }
  return unit.length;
}

void append_escaped(std::string& out, std::string_view in, Context context) {
  out.reserve(out.size() + in.size());
  const bool escaping = context != Context::Raw;
  for (std::size_t i = 0; i < in.size();) {
    const char c = in[i];
    if ((static_cast<unsigned char>(c) & 0x80U) != 0) {
      i += append_non_ascii(out, in, i, context);
      continue;
    }
    ++i;
    switch (c) {
      case '&':
        out += escaping ? "&amp;" : "&";
        break;
      case '<':
        out += escaping ? "&lt;" : "<";
        break;
      case '>':
        out += escaping ? "&gt;" : ">";
        break;
      case '"':
        out += context == Context::Attribute ? "&quot;" : "\"";
        break;
      case '\t':
      case '\n':
        out.push_back(c);
        break;
      case '\r':
        out += escaping ? "&#13;" : "\n";
        break;
      case '\f':
        out.push_back(' ');
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20U || c == '\x7F') {
          out += kReplacement;
        } else {
          out.push_back(c);
        }
    }
  }
}

}  // namespace

void append_text(std::string& out, std::string_view text) { append_escaped(out, text, Context::Text); }

void append_attribute_value(std::string& out, std::string_view value) {
  append_escaped(out, value, Context::Attribute);
}

void append_raw_text(std::string& out, std::string_view text) { append_escaped(out, text, Context::Raw); }

}  // namespace service::html_escape
