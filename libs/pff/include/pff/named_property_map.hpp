// named_property_map.hpp - the file's map from assigned named-property ids (0x8000 and up) to
// key texts such as "PSETID_Appointment 0x820D" or "PS_PUBLIC_STRINGS \"Keywords\"".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pff/nodes.hpp"
#include "pff/read_error.hpp"

namespace pff {

class PstFile;

class NamedPropertyMap {
 public:
  using Map = std::map<std::uint16_t, std::string>;

  NamedPropertyMap() = default;
  explicit NamedPropertyMap(Map keys) : keys_(std::move(keys)) {}

  /// Loads the map from the first name-to-id node (nid 0x61) among `entries`. A missing or
  /// damaged map gives an empty map, a damaged record is skipped; only an I/O error fails.
  [[nodiscard]] static ReadResult<NamedPropertyMap> load(PstFile& pst, std::span<const NbtEntry> entries);

  /// The smallest id whose key equals `key` exactly.
  [[nodiscard]] std::optional<std::uint16_t> get(std::string_view key) const;

  [[nodiscard]] const Map& keys() const noexcept { return keys_; }

 private:
  Map keys_;
};

/// The registry form of a 16-byte GUID: "{00062002-0000-0000-C000-000000000046}".
[[nodiscard]] std::string guid_text(std::span<const std::uint8_t, 16> guid);

}  // namespace pff
