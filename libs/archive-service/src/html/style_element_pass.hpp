// style_element_pass.hpp - the CSS of every style element of serialised display HTML, rewritten.
//
// Runs over the sanitiser's own output, in which "<" appears only as markup (text and attribute
// values escape it) and a style element's raw text cannot hold "</style>", so a plain search
// finds each style element and where its content ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "html/inline_image_map.hpp"

namespace service {

/// Replaces the content of each style element of `html` by `sanitize_css` of it, with every
/// "</style" (any ASCII case) that the rewrite could leave broken up as "<\/style", so the
/// element cannot end early, and every numeric reference it could join clamped as before
/// parsing (numeric_references.hpp). Returns `html` itself, uncopied, when it has no style
/// element.
[[nodiscard]] std::string rewrite_style_elements(std::string html, const InlineImageMap& images,
                                                 std::atomic<std::uint64_t>& blocked);

}  // namespace service
