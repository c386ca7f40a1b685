// item_id.hpp - the text by which the page names an item or a folder: "generation.nid".
//
// Every successful open takes a new generation, so ids of an earlier open never resolve, even
// when the same file is opened again.
//
//   const std::string id = service::format_item_id(1, 290);          // "1.290"
//   const auto nid = service::parse_item_id("+01.0290", generation);  // 290 when generation is 1
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace service {

[[nodiscard]] std::string format_item_id(std::uint64_t generation, std::uint32_t nid);

/// The node id of `id` when it is "generation.nid" of the given generation: decimal digits with
/// at most one leading "+", leading zeros allowed, nothing else, each within its range.
[[nodiscard]] std::optional<std::uint32_t> parse_item_id(std::string_view id, std::uint64_t generation) noexcept;

}  // namespace service
