// html_nesting.hpp - an HTML text bounded so that the parser's work on it stays small.
//
// The HTML parser's tree construction looks through its stack of open elements for many tokens,
// so a body of deeply nested elements costs time in proportion to the square of its size (a
// hundred thousand nested divs take the parser tens of seconds). Before parsing, the sanitiser
// follows the tags of the text with a small model of that stack and leaves out every tag that
// would take the model beyond its depth limit, with the end tag that matches it: the elements
// nested too deep lose their markup, while their text stays where it was. The parser also
// compares each attribute of a tag with those before it, so a tag with very many attributes
// keeps only the first `kMaxHtmlAttributes`.
//
// The model is meant to never be shallower than the parser's stack by more than a small factor:
// it opens an element for every start tag the tokenizer would see (void elements only outside
// SVG and MathML), closes elements only where the parser surely closes them (a matching end tag,
// the common implied ends such as a new <p> or <li>), and counts formatting elements that the
// parser may reopen later. Ordinary mail, even badly nested, stays far below the limit.
//
//   const service::ParseSafeHtml safe = service::make_parse_safe(html);
//   const std::string_view parsed = safe.rewritten ? *safe.rewritten : html;   // html for ordinary mail
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "html/html_omissions.hpp"

namespace service {

/// Depth of open elements beyond which tags are left out.
inline constexpr std::size_t kMaxHtmlNesting = 256;
/// Attributes of one tag beyond which the rest of its attributes are left out (mail uses a few
/// dozen at most).
inline constexpr std::size_t kMaxHtmlAttributes = 100;

/// A text that parses within the bounds, and what it lacks of the original.
struct ParseSafeHtml {
  /// The text to parse, when it is not the original as it stands.
  std::optional<std::string> rewritten;
  /// Set for `deep_markup`, `extra_attributes` and `end_past_nesting_bound` only.
  HtmlOmissions omitted;
};

/// service::make_parse_safe
///
/// `html` with every start tag that would take the modelled depth of open elements beyond
/// `max_depth` left out, together with the end tags of its name that follow until as many have
/// been left out; every tag's attributes past the first `kMaxHtmlAttributes` left out; and the
/// rest of the text left out from a possible start tag inside raw text of possible foreign
/// content that would go beyond the depth (no tag can be left out there, since none may be
/// one). Nothing is rewritten when the whole text stays within both bounds. Linear in
/// `html.size()` times `max_depth` at worst; never fails.
[[nodiscard]] ParseSafeHtml make_parse_safe(std::string_view html, std::size_t max_depth = kMaxHtmlNesting);

}  // namespace service
