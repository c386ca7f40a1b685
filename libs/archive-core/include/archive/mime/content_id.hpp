// content_id.hpp - cid: references of an HTML body and the normal form of a Content-ID.
//
// An inline image is one whose Content-ID, normalised, equals a cid: reference of the HTML
// body. Both sides are lower-cased in ASCII, so letter case never decides; references are
// percent-decoded after lower-casing, so "cid:%41" names "A".
//
//   archive::collect_cid_references(html);          // {"image001.png@01d2", ...}
//   archive::normalize_content_id(" <Part1.ABC> ");  // "part1.abc"
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

/// Decodes "%XX" escapes (two hexadecimal digits); any other "%" stays. The bytes are then
/// read as UTF-8, each ill-formed sequence becoming U+FFFD.
[[nodiscard]] std::string percent_decode(std::string_view text);

/// Every "cid:" reference of the HTML body in document order, repeats and empty ones included.
[[nodiscard]] std::vector<std::string> collect_cid_references(std::span<const std::uint8_t> html);

/// The id without white space at its ends, without every leading "<" and trailing ">", in
/// ASCII lower case. May be empty.
[[nodiscard]] std::string normalize_content_id(std::string_view content_id);

}  // namespace archive
