// utf8.cpp - lenient UTF-8 decoding with maximal-prefix error units.
#include "text/utf8.hpp"

namespace text::utf8 {

// Reads the lead byte without a bounds check, so pos must be below text.size(). The returned
// length is at least 1 even on failure, which is what lets the loops over units in this namespace
// end.
Unit decode_at(std::string_view text, std::size_t pos) noexcept {
  const auto byte_at = [&](std::size_t index) { return static_cast<std::uint8_t>(text[index]); };
  const std::uint8_t lead = byte_at(pos);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t continuation = 0;
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2;
    code_point = lead & 0x0Fu;
    if (lead == 0xE0) second_low = 0xA0;   // no overlong forms
    if (lead == 0xED) second_high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3;
    code_point = lead & 0x07u;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {U'\uFFFD', 1, false};
  }
  // On failure i counts the lead and the continuation bytes accepted so far, and the rejected byte
  // is left for the next call: E2 82 41 gives an invalid unit of length 2, then 'A'.
  for (std::size_t i = 1; i <= continuation; ++i) {
    if (pos + i >= text.size()) return {U'\uFFFD', i, false};
    const std::uint8_t byte = byte_at(pos + i);
    // Only the second byte has a narrowed range: E0 80 fails at i = 1, so 80 becomes an error unit
    // of its own.
    const std::uint8_t low = i == 1 ? second_low : std::uint8_t{0x80};
    const std::uint8_t high = i == 1 ? second_high : std::uint8_t{0xBF};
    if (byte < low || byte > high) return {U'\uFFFD', i, false};
    code_point = (code_point << 6) | (byte & 0x3Fu);
  }
  return {code_point, continuation + 1, true};
}

// The result can outgrow the reserved size, since one bad byte becomes three.
std::string to_valid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Unit unit = decode_at(bytes, pos);
    if (unit.valid) {
      text.append(bytes.substr(pos, unit.length));
    } else {
      text.append("\xEF\xBF\xBD");
    }
    pos += unit.length;
  }
  return text;
}

// Does not check c, so the caller must pass a scalar value. U+20AC becomes E2 82 AC.
void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Stops at the first bad unit; empty text is valid.
bool is_valid(std::string_view text) noexcept {
  for (std::size_t pos = 0; pos < text.size();) {
    const Unit unit = decode_at(text, pos);
    if (!unit.valid) return false;
    pos += unit.length;
  }
  return true;
}

}  // namespace text::utf8
