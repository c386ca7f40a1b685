// property_source.hpp - the reading interface that a contents-table row and an item's own
// properties share, so that a folder listing reads either the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace archive {

class PropertySource {
 public:
  virtual ~PropertySource() = default;
  /// A text value; never empty (a text that decodes to the empty string is none).
  [[nodiscard]] virtual std::optional<std::string> text(std::uint16_t id) const = 0;
  [[nodiscard]] virtual std::optional<std::int64_t> integer(std::uint16_t id) const = 0;
  /// A FILETIME value, only when stored as a time.
  [[nodiscard]] virtual std::optional<std::uint64_t> time(std::uint16_t id) const = 0;
  /// A boolean value, or an integer as value != 0.
  [[nodiscard]] virtual std::optional<bool> boolean(std::uint16_t id) const = 0;

 protected:
  PropertySource() = default;
  PropertySource(const PropertySource&) = default;
  PropertySource& operator=(const PropertySource&) = default;
};

}  // namespace archive
