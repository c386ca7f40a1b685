// prop_value.hpp - one decoded property value, the form every layer above reads.
//
// Damage is carried in the value itself: `Unreadable` says why a value could not be read,
// `MissingSubnode` names a subnode the tree lacks, `Raw` keeps bytes of an unexpected type or
// size, and `Deferred` points at a large value left unread on purpose.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace pff {

/// Property type codes as stored in the 16-bit type field.
namespace ptype {
inline constexpr std::uint16_t kUnspecified = 0x0000;
inline constexpr std::uint16_t kNull = 0x0001;
inline constexpr std::uint16_t kInteger16 = 0x0002;
inline constexpr std::uint16_t kInteger32 = 0x0003;
inline constexpr std::uint16_t kFloating32 = 0x0004;
inline constexpr std::uint16_t kFloating64 = 0x0005;
inline constexpr std::uint16_t kCurrency = 0x0006;
inline constexpr std::uint16_t kFloatingTime = 0x0007;
inline constexpr std::uint16_t kErrorCode = 0x000A;
inline constexpr std::uint16_t kBoolean = 0x000B;
inline constexpr std::uint16_t kObject = 0x000D;
inline constexpr std::uint16_t kInteger64 = 0x0014;
inline constexpr std::uint16_t kString8 = 0x001E;
inline constexpr std::uint16_t kString = 0x001F;
inline constexpr std::uint16_t kTime = 0x0040;
inline constexpr std::uint16_t kGuid = 0x0048;
inline constexpr std::uint16_t kBinary = 0x0102;
inline constexpr std::uint16_t kMultiValued = 0x1000;
}  // namespace ptype

struct PropValue {
  struct Int {
    std::int64_t value;
    friend bool operator==(const Int&, const Int&) = default;
  };
  struct Float {
    double value;
    friend bool operator==(const Float&, const Float&) = default;
  };
  struct Bool {
    bool value;
    friend bool operator==(const Bool&, const Bool&) = default;
  };
  struct Unicode {
    std::string text;
    friend bool operator==(const Unicode&, const Unicode&) = default;
  };
  /// Bytes of an 8-bit string as stored, terminator included, not yet decoded: the decoder
  /// (`text::decode_8bit_string`) drops the trailing zeros by the code page's own rule.
  struct String8 {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const String8&, const String8&) = default;
  };
  struct Bytes {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const Bytes&, const Bytes&) = default;
  };
  /// FILETIME: 100-nanosecond intervals since 1601-01-01 UTC.
  struct Time {
    std::uint64_t filetime;
    friend bool operator==(const Time&, const Time&) = default;
  };
  struct Object {
    std::uint32_t nid;
    std::uint32_t size;
    friend bool operator==(const Object&, const Object&) = default;
  };
  struct MissingSubnode {
    std::uint32_t nid;
    friend bool operator==(const MissingSubnode&, const MissingSubnode&) = default;
  };
  struct Deferred {
    std::uint64_t bid_data;
    std::uint64_t size;
    friend bool operator==(const Deferred&, const Deferred&) = default;
  };
  struct Unreadable {
    std::string reason;
    friend bool operator==(const Unreadable&, const Unreadable&) = default;
  };
  struct Raw {
    std::uint16_t ptype;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const Raw&, const Raw&) = default;
  };

  using Variant =
      std::variant<Int, Float, Bool, Unicode, String8, Bytes, Time, Object, MissingSubnode, Deferred, Unreadable, Raw>;
  Variant value;

  /// The value of a by-reference type from its stored bytes.
  [[nodiscard]] static PropValue from_bytes(std::uint16_t type, std::vector<std::uint8_t> bytes);
  /// The same from bytes it copies only where the value keeps them.
  [[nodiscard]] static PropValue from_view(std::uint16_t type, std::span<const std::uint8_t> bytes);

  template <typename T>
  [[nodiscard]] bool is() const noexcept {
    return std::holds_alternative<T>(value);
  }
  template <typename T>
  [[nodiscard]] const T* get_if() const noexcept {
    return std::get_if<T>(&value);
  }

  /// The debug form quoted in messages, e.g. `Int(5)`, `Unicode("a")`, `Raw { ptype: 64, bytes: [1, 2] }`.
  [[nodiscard]] std::string debug_text() const;

  friend bool operator==(const PropValue&, const PropValue&) = default;
};

/// True for the types whose value sits in the 4-byte record itself.
[[nodiscard]] constexpr bool is_in_record_type(std::uint16_t type) noexcept {
  return type == ptype::kUnspecified || type == ptype::kNull || type == ptype::kInteger16 ||
         type == ptype::kInteger32 || type == ptype::kFloating32 || type == ptype::kErrorCode ||
         type == ptype::kBoolean;
}

}  // namespace pff
