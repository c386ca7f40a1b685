// inline_images.hpp - the data URLs of the images an HTML body refers to by content id.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "archive/source/message_record.hpp"
#include "service/body/render_message_body.hpp"
#include "service/html/inline_image_map.hpp"

namespace service {

struct InlineImages {
  InlineImageMap map;
  /// Referenced images left out: too large, over the total, unreadable or not an image.
  std::uint64_t not_shown = 0;
};

/// Embeds the referenced file attachments of `message`, the first of each content id, within
/// the two limits. Attachments the body does not refer to are never read.
[[nodiscard]] InlineImages collect_inline_images(const archive::MessageRecord& message,
                                                 const std::set<std::string, std::less<>>& referenced,
                                                 const AttachmentStream& stream);

}  // namespace service
