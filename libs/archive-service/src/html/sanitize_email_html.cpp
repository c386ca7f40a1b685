// sanitize_email_html.cpp - bounds, the tree step, then the style element pass.
#include "service/html/sanitize_email_html.hpp"

#include <atomic>

#include "html_cleaner.hpp"
#include "service/html/html_nesting.hpp"
#include "service/html/url_attribute.hpp"
#include "style_element_pass.hpp"

namespace service {
namespace {

// The longest prefix of at most `limit` bytes that does not end inside a UTF-8 sequence.
[[nodiscard]] std::string_view cut_at_character(std::string_view text, std::size_t limit) noexcept {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  // At most three continuation bytes precede the lead byte of the cut character.
  for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U; ++back) --end;
  return text.substr(0, end);
}

}  // namespace

SanitizedHtml sanitize_email_html(std::string_view html, std::shared_ptr<const InlineImageMap> images) {
  if (!images) images = std::make_shared<const InlineImageMap>();
  auto blocked = std::make_shared<std::atomic<std::uint64_t>>(0);
  const UrlAttributeFilter filter(images, blocked);

  std::string_view bounded = cut_at_character(html, kMaxDisplayHtmlBytes);
  bounded = bounded.substr(0, parse_safe_length(bounded));

  std::string cleaned = rewrite_style_elements(clean_html(bounded, filter), *images, *blocked);
  return {.html = std::move(cleaned), .blocked_remote_images = blocked->load()};
}

}  // namespace service
