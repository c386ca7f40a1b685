// property_map.hpp - property values by id, with the typed getters that property contexts and
// table rows share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pff/prop_value.hpp"
#include "pff/property_values.hpp"
#include "text/decoded_text.hpp"

namespace pff {

/// Well-known property ids read by the getters themselves.
namespace prop {
inline constexpr std::uint16_t kMessageCodepage = 0x3FFD;  // PR_MESSAGE_CODEPAGE
inline constexpr std::uint16_t kInternetCpid = 0x3FDE;     // PR_INTERNET_CPID
}  // namespace prop

class PropertyMap {
 public:
  using Map = PropertyValues;

  PropertyMap() = default;
  explicit PropertyMap(Map values) : values_(std::move(values)) {}

  [[nodiscard]] const Map& values() const noexcept { return values_; }
  [[nodiscard]] Map& values() noexcept { return values_; }
  [[nodiscard]] const PropValue* find(std::uint16_t id) const;
  [[nodiscard]] bool empty() const noexcept { return values_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return values_.size(); }

  /// `Int` as is, `Bool` as 0 or 1.
  [[nodiscard]] std::optional<std::int64_t> get_int(std::uint16_t id) const;
  /// `Int` only.
  [[nodiscard]] std::optional<std::int64_t> get_i64(std::uint16_t id) const;
  /// `Bool` as is, `Int` as value != 0.
  [[nodiscard]] std::optional<bool> get_bool(std::uint16_t id) const;
  /// `Time` only.
  [[nodiscard]] std::optional<std::uint64_t> get_time(std::uint16_t id) const;
  /// `Bytes` only (not `String8`, not `Raw`).
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> get_bytes(std::uint16_t id) const;
  /// PR_MESSAGE_CODEPAGE, else PR_INTERNET_CPID, each when it holds `Int` or `Bool`.
  [[nodiscard]] std::optional<std::uint32_t> code_page() const;
  /// `Unicode` as is (code page 1200); `String8` decoded with the object's own code page, else
  /// `default_code_page`; none for every other variant.
  [[nodiscard]] std::optional<text::DecodedText> get_string(std::uint16_t id,
                                                            std::optional<std::uint32_t> default_code_page) const;

 private:
  Map values_;
};

}  // namespace pff
