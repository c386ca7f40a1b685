// white_space.hpp - the Unicode White_Space property, with a fast path for ASCII.
#pragma once

#include <unicode/uchar.h>

namespace service::text {

/// True for characters with the Unicode property White_Space (from ICU's data).
[[nodiscard]] inline bool is_unicode_white_space(char32_t code_point) noexcept {
  if (code_point < 0x80) return code_point == 0x20 || (code_point >= 0x09 && code_point <= 0x0D);
  return u_isUWhiteSpace(static_cast<UChar32>(code_point)) != 0;
}

}  // namespace service::text
