// kind_text.hpp - reading the item kind back from the text the index stores for it.
//
// The index writes `archive::item_kind_text` of each item's kind into the kind column; the
// search reads it back with `item_kind_from_text`.
#pragma once

#include <string_view>

#include "archive/source/item_kind.hpp"

namespace service {

/// service::item_kind_from_text
///
/// The kind whose `archive::item_kind_text` equals `text` exactly (case-sensitive); `Other` for
/// any other text. Pure.
[[nodiscard]] archive::ItemKind item_kind_from_text(std::string_view text) noexcept;

}  // namespace service
