// property_context.hpp - the properties of one PST object (folder, item, attachment, ...).
//
// A property context is a heap whose client signature is 0xBC and whose user root is a BTH
// keyed by 16-bit property id; its leaf records are (id u16, type u16, value-or-reference u32).
// Damage inside is tolerated value by value; only damage to the context's own structure fails
// the open.
//
// Usage:
//   auto pc = pff::PropertyContext::open_node(file, entry);
//   if (!pc) return pc.error();
//   auto subject = pc->get_string(0x0037, std::nullopt);
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pff/nodes.hpp"
#include "pff/property_map.hpp"
#include "pff/property_source.hpp"
#include "pff/read_budget.hpp"
#include "pff/read_error.hpp"

namespace pff {

class PstFile;

class PropertyContext : public PropertyMap, public PropertySource {
 public:
  PropertyContext() = default;
  explicit PropertyContext(Map values) : PropertyMap(std::move(values)) {}

  /// Opens the context stored at `bid_data` with subnodes under `bid_sub`. Values of the ids in
  /// `deferred` that live in subnodes are left unread as `Deferred` (their size only). The
  /// values are copied within a budget of their own, of what the file can hold.
  [[nodiscard]] static ReadResult<PropertyContext> open(PstFile& pst, Bid bid_data, Bid bid_sub,
                                                        std::span<const std::uint16_t> deferred);
  /// The same, copying the values within `budget`, which an item read shares among the
  /// contexts it opens; a value the budget refuses is `Unreadable` with its refusal text.
  [[nodiscard]] static ReadResult<PropertyContext> open(PstFile& pst, Bid bid_data, Bid bid_sub,
                                                        std::span<const std::uint16_t> deferred, ReadBudget& budget);
  /// Opens the context as `open` does but keeps only the values of the ids in `wanted`, each
  /// exactly as `open` gives it: no other value is copied or decoded, and the subnode map is
  /// read only when a wanted value lives in a subnode. A failure of the context's own structure
  /// fails this open as it fails `open`, and so does a damaged subnode map or an I/O error met
  /// while reading a wanted value; damage met only by values left out cannot fail it. Values
  /// left out take nothing from the budget, so on a crafted file whose other values use it up
  /// a wanted value `open` would refuse is read here.
  [[nodiscard]] static ReadResult<PropertyContext> open_only(PstFile& pst, Bid bid_data, Bid bid_sub,
                                                             std::span<const std::uint16_t> wanted,
                                                             std::span<const std::uint16_t> deferred);
  [[nodiscard]] static ReadResult<PropertyContext> open_node(PstFile& pst, const NbtEntry& node);
  [[nodiscard]] static ReadResult<PropertyContext> open_bids(PstFile& pst, Bid bid_data, Bid bid_sub);

  // PropertySource
  [[nodiscard]] std::optional<std::string> text(std::uint16_t id) const override;
  [[nodiscard]] std::optional<std::int64_t> integer(std::uint16_t id) const override;
  [[nodiscard]] std::optional<std::uint64_t> time(std::uint16_t id) const override;

 private:
  /// The one reading of a context: every value when `wanted` is absent, else only its ids.
  [[nodiscard]] static ReadResult<PropertyContext> open_values(PstFile& pst, Bid bid_data, Bid bid_sub,
                                                               std::span<const std::uint16_t> deferred,
                                                               ReadBudget& budget,
                                                               std::optional<std::span<const std::uint16_t>> wanted);
};

/// The subject without its leading marker: U+0001 and the one character after it are dropped.
[[nodiscard]] std::string_view strip_subject_prefix(std::string_view text) noexcept;

}  // namespace pff
