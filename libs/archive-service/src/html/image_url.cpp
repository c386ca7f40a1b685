// image_url.cpp - an image reference resolved to the message's own image, or removed.
#include "html/image_url.hpp"

#include "archive/mime/content_id.hpp"
#include "text/ascii_case.hpp"
#include "text/white_space.hpp"

namespace service {

// Tests the trimmed value against one prefix after another; a remote reference is counted and then
// falls through to the same empty result as an unknown one.
std::optional<std::string> resolve_image_url(std::string_view value, const InlineImageMap& images,
                                             std::atomic<std::uint64_t>& blocked) {
  const std::string_view trimmed = text::trim_white_space(value);
  const auto starts = [trimmed](std::string_view prefix) {
    return text::starts_with_ascii_case_insensitive(trimmed, prefix);
  };
  if (starts("cid:")) {
    // Decoding comes first, so that "%40" is already "@" when the id is normalised for the lookup.
    const std::string id = archive::normalize_content_id(archive::percent_decode(trimmed.substr(4)));
    if (const auto found = images.find(id); found != images.end()) return found->second;
    return std::nullopt;
  }
  if (starts("data:image/")) return std::string(trimmed);
  if (starts("http:") || starts("https:") || starts("//") || starts("ftp:")) {
    // Relaxed order is enough for a tally: no addition is lost between threads, and nothing else
    // here depends on its order.
    blocked.fetch_add(1, std::memory_order_relaxed);
  }
  return std::nullopt;
}

}  // namespace service
