// query_white_space.hpp - the white space that separates and surrounds query terms.
#pragma once

#include <string_view>

namespace service {

/// True for U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
/// U+202F, U+205F and U+3000 (the characters with the Unicode property White_Space).
[[nodiscard]] constexpr bool is_query_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

/// `text` without the query white space at both ends (a view into `text`).
[[nodiscard]] std::string_view trim_query_white_space(std::string_view text) noexcept;

}  // namespace service
