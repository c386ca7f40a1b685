// inline_images.hpp - the images an HTML body refers to by content id, embedded as data URLs.
//
// Only attachments that the HTML refers to are read, each once, into a buffer no larger than
// the size its record gives; the first attachment with a given content id wins. An image is
// recognised by its first bytes, never by its declared MIME type.
//
//   const service::InlineImages images = service::build_inline_images(record, referenced, stream);
//   if (images.not_shown > 0) notes.push_back(...);
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "body/render_message_body.hpp"
#include "html/inline_image_map.hpp"

namespace service {

struct InlineImages {
  InlineImageMap map;
  /// Referenced attachments left out: too large, past the total, unreadable or not an image.
  std::uint64_t not_shown = 0;
};

/// The MIME type of the image that `bytes` begin with (PNG, JPEG, GIF, BMP, WebP), or nothing.
[[nodiscard]] std::optional<std::string_view> recognise_image_type(std::span<const std::uint8_t> bytes) noexcept;

/// The map for the file attachments of `record` whose normalised content id is in `referenced`.
[[nodiscard]] InlineImages build_inline_images(const archive::MessageRecord& record,
                                               const std::set<std::string>& referenced,
                                               const AttachmentStreamer& stream);

}  // namespace service
