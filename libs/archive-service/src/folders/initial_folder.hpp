// initial_folder.hpp - the folder the page opens first after an archive is opened.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "service/folders/folder_info.hpp"

namespace service {

/// True when `name` under full Unicode lower-casing is exactly the inbox's name in one of the
/// languages the mail client is commonly installed in (no trimming).
[[nodiscard]] bool is_inbox_name(std::string_view name);

/// The first folder of `visit_order` (node ids in tree order, each in `folder_index`) that has
/// items and an inbox name; else the first that has items; else none.
[[nodiscard]] std::optional<std::uint32_t> choose_initial_folder(std::span<const std::uint32_t> visit_order,
                                                                 const FolderIndex& folder_index);

}  // namespace service
