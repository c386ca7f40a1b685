// item_list.hpp - the list of item ids that an export run works through.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace archive {

/// archive::without_repeated_ids
///
/// `ids` in their given order with every later occurrence of an id removed. A selection may
/// name one item twice, while the ledger registers it once and takes one outcome for it; an
/// exporter that works through this list exports and records each item once.
[[nodiscard]] std::vector<std::uint32_t> without_repeated_ids(std::span<const std::uint32_t> ids);

}  // namespace archive
