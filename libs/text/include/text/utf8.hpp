// utf8.hpp - walking UTF-8 text one character at a time, for every layer that handles text.
//
// Texts from the item model are UTF-8, but a damaged archive can still hand over bytes that
// are not. Decoding therefore never fails: an ill-formed sequence is reported as one unit of
// its maximal valid prefix (at least one byte), the same units a decoder that substitutes
// U+FFFD would replace, so callers can walk any byte string character by character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace text::utf8 {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

struct Unit {
  char32_t code_point;  // U+FFFD for an ill-formed unit
  std::size_t length;   // bytes of the unit, 1 to 4
  bool valid;
};

/// Decodes the unit that starts at `pos`. REQUIRES: pos < text.size().
[[nodiscard]] Unit decode_at(std::string_view text, std::size_t pos) noexcept;

/// The bytes as well-formed UTF-8, each ill-formed unit replaced by U+FFFD.
[[nodiscard]] std::string to_valid_utf8(std::string_view bytes);

/// Appends the UTF-8 form of `code_point` (REQUIRES: a Unicode scalar value).
void append(std::string& out, char32_t code_point);

/// True when the whole text is well-formed UTF-8.
[[nodiscard]] bool is_valid(std::string_view text) noexcept;

/// True for a UTF-8 continuation byte (10xxxxxx), which never starts a character.
[[nodiscard]] constexpr bool is_continuation_byte(char byte) noexcept {
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

}  // namespace text::utf8
