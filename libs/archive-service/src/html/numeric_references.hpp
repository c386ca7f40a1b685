// numeric_references.hpp - numeric character references that the parser would misread.
//
// The HTML parser keeps the value of a numeric character reference in a signed 32-bit counter,
// so a reference beyond that range wraps around: "&#xbbbbbbbb;" comes out as a stray byte and
// "&#x100000041;" as "A", where the HTML standard reads any value beyond Unicode as U+FFFD.
// Before parsing, such a reference is given the first value beyond Unicode instead, which the
// parser then reads as the standard does. The rewrite is made wherever the text holds such a
// reference, in the raw text of style sheets as well; a number that large has no meaning there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace service {

/// `html` with the digits of every numeric character reference whose value exceeds 2^31 - 1
/// replaced by those of 0x110000 (in the reference's own base), every other byte kept; nothing
/// when `html` holds no such reference. The result is never longer than `html`.
[[nodiscard]] std::optional<std::string> clamp_numeric_references(std::string_view html);

}  // namespace service
