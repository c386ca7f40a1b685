// lower_case.hpp - full Unicode lower-casing of UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace text {

/// text::full_lower_case
///
/// `text` under the full (not locale-tailored) Unicode lower-case mapping, including mappings to
/// several characters (U+0130 gives "i" and U+0307) and the final-sigma rule. ASCII text is
/// lowered without calling ICU. Bytes that are not UTF-8 are kept as they are. Never fails.
[[nodiscard]] std::string full_lower_case(std::string_view text);

}  // namespace text
