// html_cleaner.hpp - parse, clean and serialise: the tree step of the display sanitiser.
//
// The text is parsed as a fragment in a div by the HTML standard's tree construction (gumbo);
// the tree is then walked once, without recursion, keeping allowed HTML elements with their
// allowed attributes, and written out as the standard serialises a fragment. The style element
// pass comes after this step.
#pragma once

#include <string>
#include <string_view>

#include "html/url_attribute.hpp"

namespace service {

/// The cleaned, serialised fragment. REQUIRES: `html` is within the sanitiser's size and nesting
/// bounds (the parser's own cost grows with nesting depth).
[[nodiscard]] std::string clean_html(std::string_view html, const UrlAttributeFilter& filter);

}  // namespace service
