// sanitize_email_html.cpp - bounds, the tree step, then the style element pass.
#include "html/sanitize_email_html.hpp"

#include <atomic>
#include <optional>

#include "document/index_body.hpp"
#include "html/html_nesting.hpp"
#include "html/url_attribute.hpp"
#include "html_cleaner.hpp"
#include "numeric_references.hpp"
#include "style_element_pass.hpp"

namespace service {

SanitizedHtml sanitize_email_html(std::string_view html, std::shared_ptr<const InlineImageMap> images) {
  if (!images) images = std::make_shared<const InlineImageMap>();
  auto blocked = std::make_shared<std::atomic<std::uint64_t>>(0);
  const UrlAttributeFilter filter(images, blocked);

  std::string_view bounded = html;
  std::string cut;
  const bool too_long = html.size() > kMaxDisplayHtmlBytes;
  if (too_long) {
    // One byte more than kept, so that the cut sees whether it falls inside a character.
    cut.assign(html.substr(0, kMaxDisplayHtmlBytes + 1));
    cut_at_char_boundary(cut, kMaxDisplayHtmlBytes);
    bounded = cut;
  }
  const ParseSafeHtml safe = make_parse_safe(bounded);
  if (safe.rewritten) bounded = *safe.rewritten;
  // After the tags are left out, which can join a reference's pieces.
  const std::optional<std::string> clamped = clamp_numeric_references(bounded);
  if (clamped) bounded = *clamped;

  std::string cleaned = rewrite_style_elements(clean_html(bounded, filter), *images, *blocked);
  SanitizedHtml shown{.html = std::move(cleaned), .blocked_remote_images = blocked->load(), .omitted = safe.omitted};
  shown.omitted.end_past_size_bound = too_long;
  return shown;
}

}  // namespace service
