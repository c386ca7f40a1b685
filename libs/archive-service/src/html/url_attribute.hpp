// url_attribute.hpp - the last word on each attribute that the display sanitiser keeps.
//
// After the element and attribute allow lists and the URL scheme check, every surviving
// attribute passes this filter: links keep their href only for http, https and mailto (without
// the fields of a mailto: link that name a file to attach); image
// sources and backgrounds must resolve to an image of the message; style attributes are
// rewritten as CSS. The filter holds the view's inline images and the call's count of blocked
// remote images, both shared with the rest of one sanitiser call.
//
//   const service::UrlAttributeFilter filter(images, blocked);
//   filter.rewrite_url_attribute("img", "src", "cid:logo");  // Replace{"data:image/png;base64,..."}
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "html/inline_image_map.hpp"

namespace service {

namespace verdict {
/// The attribute stays as it is.
struct Keep {
  friend bool operator==(const Keep&, const Keep&) = default;
};
/// The attribute stays with this value.
struct Replace {
  std::string value;
  friend bool operator==(const Replace&, const Replace&) = default;
};
/// The attribute goes.
struct Drop {
  friend bool operator==(const Drop&, const Drop&) = default;
};
}  // namespace verdict

using AttributeVerdict = std::variant<verdict::Keep, verdict::Replace, verdict::Drop>;

class UrlAttributeFilter {
 public:
  /// REQUIRES: both pointers are set.
  UrlAttributeFilter(std::shared_ptr<const InlineImageMap> images, std::shared_ptr<std::atomic<std::uint64_t>> blocked)
      : images_(std::move(images)), blocked_(std::move(blocked)) {}

  /// service::UrlAttributeFilter::rewrite_url_attribute
  ///
  /// `attribute` is compared exactly (the parser lower-cases names); `element` is not consulted.
  /// "href": kept, untrimmed, when its trimmed ASCII-lower-cased copy begins "http://",
  /// "https://" or "mailto:", else dropped; a mailto: link loses the fields that would attach a
  /// local file (`without_mailto_attachments`). "src" and "background": replaced by the result of
  /// `resolve_image_url`, dropped without one. "style": replaced by `sanitize_css` of it.
  /// Anything else: kept.
  [[nodiscard]] AttributeVerdict rewrite_url_attribute(std::string_view element, std::string_view attribute,
                                                       std::string_view value) const;

 private:
  std::shared_ptr<const InlineImageMap> images_;
  std::shared_ptr<std::atomic<std::uint64_t>> blocked_;
};

}  // namespace service
