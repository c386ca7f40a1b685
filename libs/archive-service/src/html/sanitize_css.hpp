// sanitize_css.hpp - CSS of a displayed HTML body with everything that fetches or runs taken out.
//
// Mail bodies style themselves with style attributes and style elements, so CSS is kept, but
// rewritten in one pass: url() and src() arguments go through `resolve_image_url` (an image of
// the message stays, anything else becomes "none"), @import statements are removed, and the
// constructs that run code or bind behaviour (expression(), image-set(), behavior:,
// -moz-binding) are defused.
// The rules look at every position, inside strings and comments too, so no CSS syntax trick
// hides a construct from them.
//
//   service::sanitize_css("background:url('http://x/a.png')", images, blocked);  // "background:none"
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "html/inline_image_map.hpp"

namespace service {

/// service::sanitize_css
///
/// Every backslash is dropped first, so that no CSS escape can hide or split what follows. Then,
/// left to right, comparing in ASCII lower case and copying from the text: "url(" up to the next
/// ")" becomes url("v") for a resolved image v (with `"`, `\`, CR and LF removed from v) or
/// "none", and "src(" likewise src("v") or "none"; "@import" up to the next ";" (or the end)
/// becomes "/* import removed */"; "expression(", "image-set(", "behavior:" and "-moz-binding"
/// become "-blocked-"; everything else is copied. Remote url() and src() arguments are counted
/// in `blocked`. Never fails.
[[nodiscard]] std::string sanitize_css(std::string_view css, const InlineImageMap& images,
                                       std::atomic<std::uint64_t>& blocked);

}  // namespace service
