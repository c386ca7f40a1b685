// html_nesting.hpp - how much of an HTML text can be parsed without nesting too deep.
//
// The HTML parser's tree construction looks through its stack of open elements for many tokens,
// so a body of deeply nested elements costs time in proportion to the square of its size (a
// hundred thousand nested divs take the parser tens of seconds). Before parsing, the sanitiser
// follows the tags of the text with a small model of that stack and cuts the text at the first
// tag that would take the model beyond its depth limit. The parser also compares each attribute
// of a tag with those before it, so a tag with very many attributes is a cut as well.
//
// The model is meant to never be shallower than the parser's stack by more than a small factor:
// it opens an element for every start tag the tokenizer would see (void elements only outside
// SVG and MathML), closes elements only where the parser surely closes them (a matching end tag,
// the common implied ends such as a new <p> or <li>), and counts formatting elements that the
// parser may reopen later. Ordinary mail, even badly nested, stays far below the limit.
//
//   const std::size_t keep = service::parse_safe_length(html);   // html.size() for ordinary mail
#pragma once

#include <cstddef>
#include <string_view>

namespace service {

/// Depth of open elements beyond which a body is cut.
inline constexpr std::size_t kMaxHtmlNesting = 256;
/// Attributes of one tag beyond which a body is cut (mail uses a few dozen at most).
inline constexpr std::size_t kMaxHtmlAttributes = 100;

/// service::parse_safe_length
///
/// The length of the longest prefix of `html` whose modelled depth of open elements never
/// exceeds `max_depth` and none of whose tags has more than `kMaxHtmlAttributes` attributes:
/// `html.size()` when the whole text stays within both, else the offset of the "<" of the first
/// tag that would go beyond. Linear in `html.size()` times `max_depth` at worst; never fails.
[[nodiscard]] std::size_t parse_safe_length(std::string_view html, std::size_t max_depth = kMaxHtmlNesting);

}  // namespace service
