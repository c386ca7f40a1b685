// fts_terms.cpp - quoting query terms as prefix phrases of the full-text MATCH syntax.
#include "service/search/fts_terms.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "service/index/space_cjk.hpp"
#include "text/utf8.hpp"

namespace service {
namespace {

[[nodiscard]] bool has_alphanumeric(std::string_view term) noexcept {
  for (std::size_t pos = 0; pos < term.size();) {
    const text::utf8::Unit unit = text::utf8::decode_at(term, pos);
    if (unit.valid && is_fts_alphanumeric(unit.code_point)) return true;
    pos += unit.length;
  }
  return false;
}

}  // namespace

bool is_fts_alphanumeric(char32_t code_point) noexcept {
  if (code_point < 0x80) {
    return (code_point >= U'a' && code_point <= U'z') || (code_point >= U'A' && code_point <= U'Z') ||
           (code_point >= U'0' && code_point <= U'9');
  }
  const auto c = static_cast<UChar32>(code_point);
  if (code_point >= 0xAA && u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0) return true;
  if (code_point < 0xB2) return false;
  const auto category = static_cast<UCharCategory>(u_charType(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

std::optional<std::string> quote_fts_term(std::string_view term, bool segment_cjk) {
  if (term.empty() || !has_alphanumeric(term)) return std::nullopt;
  const SpacedText spaced = segment_cjk ? space_cjk(term) : SpacedText::borrowed(term);
  const std::string_view body = spaced.text();
  std::string quoted;
  quoted.reserve(body.size() + static_cast<std::size_t>(std::count(body.begin(), body.end(), '"')) + 3);
  quoted += '"';
  for (const char c : body) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += "\"*";
  return quoted;
}

}  // namespace service
