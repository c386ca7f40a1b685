// property_source.hpp - the small reading interface that table rows and property contexts
// share, so that folder listings read either the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pff {

class PropertySource {
 public:
  virtual ~PropertySource() = default;
  /// A text value; never empty (an empty text is none).
  [[nodiscard]] virtual std::optional<std::string> text(std::uint16_t id) const = 0;
  [[nodiscard]] virtual std::optional<std::int64_t> integer(std::uint16_t id) const = 0;
  /// A FILETIME value.
  [[nodiscard]] virtual std::optional<std::uint64_t> time(std::uint16_t id) const = 0;
};

}  // namespace pff
