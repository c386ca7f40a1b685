// image_url.hpp - the verdict on one image reference of a displayed HTML body.
//
// An image may only come from the message itself: a "cid:" reference that the view's
// `InlineImageMap` can resolve, or a data URL of an image type. Every other reference is
// removed; those that would fetch from the network are counted, so that the reading pane can
// say how many remote images it blocked.
//
//   std::atomic<std::uint64_t> blocked{0};
//   service::resolve_image_url(" cid:<Logo@X>", images, blocked);   // the map's data URL
//   service::resolve_image_url("https://t.example/p.gif", images, blocked);  // nothing; blocked == 1
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "html/inline_image_map.hpp"

namespace service {

/// service::resolve_image_url
///
/// Judges a src or background value, or the argument of a CSS url(). With the value trimmed of
/// Unicode white space and compared in ASCII lower case: "cid:" gives the map's data URL for the
/// rest, percent-decoded and normalised as a content id, or nothing when the map lacks it (never
/// counted); "data:image/" gives the trimmed value; "http:", "https:", "//" and "ftp:" give
/// nothing and add one to `blocked`; anything else gives nothing. Never fails.
[[nodiscard]] std::optional<std::string> resolve_image_url(std::string_view value, const InlineImageMap& images,
                                                           std::atomic<std::uint64_t>& blocked);

}  // namespace service
