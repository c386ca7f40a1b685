// ascii_case.hpp - ASCII-only case folding, for protocol tokens and identifiers.
//
// Message classes, MIME types, charset labels and header names compare case-insensitively in
// ASCII only: Unicode case mapping would make "ıpm.note" (dotless i) equal "IPM.Note", which
// no standard intends. Every other byte, including each byte of a multi-byte character, is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

/// `c` with A-Z lowered; every other byte as it is.
[[nodiscard]] constexpr char ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// `c` with a-z raised; every other byte as it is.
[[nodiscard]] constexpr char ascii_upper(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/// A-Z lowered in place.
void lower_ascii_in_place(std::string& text) noexcept;

/// A copy with A-Z lowered.
[[nodiscard]] std::string to_lower_ascii(std::string_view text);

/// A copy with a-z raised.
[[nodiscard]] std::string to_upper_ascii(std::string_view text);

/// True when both texts are equal once A-Z are lowered.
[[nodiscard]] bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) noexcept;

/// True when `text` starts with `prefix`, A-Z lowered on both sides.
[[nodiscard]] bool starts_with_ascii_case_insensitive(std::string_view text, std::string_view prefix) noexcept;

/// True when `text` continues at `pos` with `prefix`, A-Z lowered on both sides; false when
/// `pos` lies past the end.
[[nodiscard]] bool continues_with_ascii_case_insensitive(std::string_view text, std::size_t pos,
                                                         std::string_view prefix) noexcept;

}  // namespace text
