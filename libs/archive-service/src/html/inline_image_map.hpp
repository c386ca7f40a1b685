// inline_image_map.hpp - the inline images of one item view, by content id, as data URLs.
//
// The body display builds the map once per view from the attachments that the HTML body refers
// to; the display sanitiser only looks keys up in it, to put each image's data URL where the
// HTML said "cid:". Keys are normalised content ids (`archive::normalize_content_id`).
//
//   auto images = std::make_shared<service::InlineImageMap>();
//   images->emplace("image001.png@01d2", "data:image/png;base64,iVBORw0KGgo=");
//   const service::SanitizedHtml shown = service::sanitize_email_html(html, images);
#pragma once

#include <string>
#include <unordered_map>

namespace service {

/// Normalised content id -> "data:<image type>;base64,<bytes>".
using InlineImageMap = std::unordered_map<std::string, std::string>;

}  // namespace service
