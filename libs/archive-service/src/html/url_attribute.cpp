// url_attribute.cpp - the attribute filter of the display sanitiser.
#include "html/url_attribute.hpp"

#include "html/image_url.hpp"
#include "html/sanitize_css.hpp"
#include "links/mailto_attachment.hpp"
#include "text/ascii_case.hpp"
#include "text/white_space.hpp"

namespace service {

// The first matching name decides the verdict. Though const, the call can raise the shared count
// of blocked images through `blocked_`.
AttributeVerdict UrlAttributeFilter::rewrite_url_attribute(std::string_view /*element*/, std::string_view attribute,
                                                           std::string_view value) const {
  if (attribute == "href") {
    // The trimmed copy only serves to recognise the scheme; Keep leaves the original value, outer
    // white space included.
    const std::string_view trimmed = text::trim_white_space(value);
    if (text::starts_with_ascii_case_insensitive(trimmed, "mailto:")) {
      if (auto kept = without_mailto_attachments(value)) return verdict::Replace{std::move(*kept)};
      return verdict::Keep{};
    }
    // The slashes are required, so "http:page", relative links and "#top" are dropped, although
    // has_allowed_scheme accepts them.
    for (const std::string_view scheme : {"http://", "https://"}) {
      if (text::starts_with_ascii_case_insensitive(trimmed, scheme)) return verdict::Keep{};
    }
    return verdict::Drop{};
  }
  // Dropping removes only the attribute; this verdict leaves the element itself in place.
  if (attribute == "src" || attribute == "background") {
    if (auto resolved = resolve_image_url(value, *images_, *blocked_)) return verdict::Replace{std::move(*resolved)};
    return verdict::Drop{};
  }
  // Gives Replace even when the CSS comes back unchanged.
  if (attribute == "style") return verdict::Replace{sanitize_css(value, *images_, *blocked_)};
  return verdict::Keep{};
}

}  // namespace service
