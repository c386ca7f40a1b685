// white_space.hpp - the characters with the Unicode property White_Space, and trimming by them.
//
// The one list of white space for every layer: subjects and message classes are trimmed with
// it, query terms are separated by it, extracted body text is collapsed on it.
#pragma once

#include <string_view>

namespace text {

/// Unicode White_Space: U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+2000-200A, U+2028,
/// U+2029, U+202F, U+205F, U+3000.
[[nodiscard]] bool is_white_space(char32_t code_point) noexcept;

/// `text` without white space at either end, as a view into `text`. Ill-formed UTF-8 units are
/// not white space, so they are kept.
[[nodiscard]] std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace text
