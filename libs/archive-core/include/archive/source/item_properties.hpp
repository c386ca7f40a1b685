// item_properties.hpp - an item's own properties, opened for its summary: the bodies and the
// transport headers stay unread, only their sizes are known.
//
// Usage:
//   auto properties = source.open_item_properties(nid);
//   if (!properties) return placeholder_row(nid);
//   auto subject = properties->text(0x0037);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/source/property_source.hpp"

namespace pff {
class PropertyContext;
}  // namespace pff

namespace archive {

class ItemProperties final : public PropertySource {
 public:
  ItemProperties(ItemProperties&&) noexcept;
  ItemProperties& operator=(ItemProperties&&) noexcept;
  ~ItemProperties() override;

  /// Unicode text as is, 8-bit text decoded with the item's own code page.
  [[nodiscard]] std::optional<std::string> text(std::uint16_t id) const override;
  /// An integer, or a boolean as 0 or 1.
  [[nodiscard]] std::optional<std::int64_t> integer(std::uint16_t id) const override;
  [[nodiscard]] std::optional<std::uint64_t> time(std::uint16_t id) const override;
  [[nodiscard]] std::optional<bool> boolean(std::uint16_t id) const override;
  /// The stored size of a value left unread (a body or the transport headers); absent when the
  /// item has no such value or it was read.
  [[nodiscard]] std::optional<std::uint64_t> deferred_size(std::uint16_t id) const;

 private:
  friend class ArchiveSource;
  explicit ItemProperties(pff::PropertyContext properties);
  std::unique_ptr<pff::PropertyContext> properties_;
};

}  // namespace archive
