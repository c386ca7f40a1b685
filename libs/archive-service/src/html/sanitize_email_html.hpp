// sanitize_email_html.hpp - the HTML body of a mail item made safe to show in the reading pane.
//
// A body from an archive is untrusted. The sanitiser parses it as the HTML standard does (a
// fragment in a div), keeps the elements and attributes that mail formatting uses (tables,
// fonts, colours, inline CSS and style sheets), removes everything that can run, fetch or
// navigate by itself, puts the message's own inline images in place of their "cid:" references
// and blocks every remote image, counting each one. Nothing is fetched and nothing fails: any
// input gives text.
//
// Hostile bodies are bounded before parsing: only the first `kMaxDisplayHtmlBytes` are shown,
// elements that would nest deeper than `kMaxHtmlNesting` lose their markup but keep their text,
// and a tag keeps its first `kMaxHtmlAttributes` attributes (html_nesting.hpp), which keeps the
// parser's work within a few seconds for the worst body of that size. What the bounds leave out
// is reported, for the view to say so.
//
// The output is well-formed UTF-8 without C0 controls other than tab and line feed, and
// sanitising it again gives it back unchanged.
//
//   const service::SanitizedHtml shown = service::sanitize_email_html(html, images);
//   view.content = shown.html;
//   view.blocked_remote_images = shown.blocked_remote_images;
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "html/html_omissions.hpp"
#include "html/inline_image_map.hpp"

namespace service {

/// Bytes of a body that are parsed and shown; the rest is left out. Mail bodies are far smaller,
/// except those that carry their pictures as data URLs inside the HTML.
inline constexpr std::size_t kMaxDisplayHtmlBytes = 4 * 1024 * 1024;

/// What the reading pane shows of one HTML body.
struct SanitizedHtml {
  std::string html;
  /// Remote image references removed, in attributes and in CSS together.
  std::uint64_t blocked_remote_images = 0;
  /// What the bounds on hostile bodies left out.
  HtmlOmissions omitted;
};

/// service::sanitize_email_html
///
/// Cleans `html` (UTF-8; ill-formed bytes are read as U+FFFD) and serialises what is left as the
/// HTML standard serialises a fragment, with "<" and ">" also escaped in attribute values and
/// every style element's CSS rewritten by `sanitize_css`. `images` may be null (no inline
/// images). Pure apart from reading `images`; never fails.
[[nodiscard]] SanitizedHtml sanitize_email_html(std::string_view html, std::shared_ptr<const InlineImageMap> images);

}  // namespace service
