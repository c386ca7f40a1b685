// ascii_hex.hpp - the value of one ASCII hexadecimal digit, for percent-encoded texts.
//
//   const int high = text::ascii_hex_value(encoded[1]);   // -1 when not a digit
#pragma once

namespace text {

/// 0-15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character.
[[nodiscard]] constexpr int ascii_hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace text
