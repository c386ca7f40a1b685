// name_debug_form.cpp - Some("…") / None with escapes decided by Unicode properties (ICU).
#include "archive/ledger/name_debug_form.hpp"

#include <cstdint>
#include <string_view>

#include <fmt/core.h>
#include <unicode/uchar.h>

#include "text/utf8.hpp"

namespace archive {

namespace {

bool is_printable(char32_t c) {
  const auto code_point = static_cast<UChar32>(c);
  switch (u_charType(code_point)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    case U_SPACE_SEPARATOR:
      return c == U' ';
    default:
      return true;
  }
}

bool is_grapheme_extend(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) != 0; }

void append_escaped(std::string& out, char32_t c) {
  switch (c) {
    case U'\\':
      out += "\\\\";
      return;
    case U'"':
      out += "\\\"";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\0':
      out += "\\0";
      return;
    default:
      break;
  }
  if (is_grapheme_extend(c) || !is_printable(c)) {
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
  } else {
    text::utf8::append(out, c);
  }
}

}  // namespace

std::string name_debug_form(const std::optional<std::string>& name) {
  if (!name) return "None";
  const std::string_view text = *name;
  std::string out = "Some(\"";
  out.reserve(text.size() + 8);
  for (std::size_t offset = 0; offset < text.size();) {
    const text::utf8::Unit decoded = text::utf8::decode_at(text, offset);
    append_escaped(out, decoded.code_point);
    offset += decoded.length;
  }
  out += "\")";
  return out;
}

}  // namespace archive
