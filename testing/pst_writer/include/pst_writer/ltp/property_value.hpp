// property_value.hpp - what the writer's property and table contexts are given: a property id,
// a type and the value's bytes, with a say in where by-reference values are stored.
//
// A value comes in one of two forms. `Stored` holds the value's natural bytes (four bytes of an
// Int32, eight of a time, the UTF-16LE of a string) and lets the context decide, by the type,
// whether they go into the record or cell itself or behind a reference into the heap or a
// subnode. `Verbatim` lays down the given bytes where the record's value (four bytes) or the
// table cell goes, unchanged: a reference chosen by the test, a heap id that is not there, a
// cell narrower than its column says.
//
//   pc.add(Property::unicode(0x0037, "Subject"));
//   pc.add(Property::binary(0x0FFF, big_blob, Placement::Subnode));
//   pc.add(Property::reference(0x1000, pff::ptype::kString, 0x0000'1234));  // a dangling subnode
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "pst_writer/bytes.hpp"

namespace pst_writer::ltp {

/// Where a by-reference value goes. `Auto` puts it in the heap when it is at most the largest
/// heap allocation (3580 bytes), else in a subnode, as the format's writers do.
enum class Placement { Auto, Heap, Subnode };

/// The value's natural bytes; the context places them by the type.
struct Stored {
  Bytes bytes;
  Placement placement = Placement::Auto;
};

/// Bytes written where the value or reference goes, as they are.
struct Verbatim {
  Bytes bytes;
};

using PropertyData = std::variant<Stored, Verbatim>;

/// A 16-byte GUID as stored (Data1, Data2, Data3 little-endian, then eight bytes).
using Guid = std::array<std::uint8_t, 16>;

struct Property {
  std::uint16_t id = 0;
  std::uint16_t type = 0;
  PropertyData data;

  // Fixed-size values; a property context keeps the first four types in the record and the
  // eight-byte ones in the heap, a table context keeps all of them in the row.
  [[nodiscard]] static Property int16(std::uint16_t id, std::int16_t value);
  [[nodiscard]] static Property int32(std::uint16_t id, std::int32_t value);
  [[nodiscard]] static Property error_code(std::uint16_t id, std::uint32_t value);
  [[nodiscard]] static Property boolean(std::uint16_t id, bool value);
  [[nodiscard]] static Property float32(std::uint16_t id, float value);
  [[nodiscard]] static Property float64(std::uint16_t id, double value);
  [[nodiscard]] static Property int64(std::uint16_t id, std::int64_t value);
  [[nodiscard]] static Property currency(std::uint16_t id, std::int64_t value);
  [[nodiscard]] static Property time(std::uint16_t id, std::uint64_t filetime);
  [[nodiscard]] static Property guid(std::uint16_t id, const Guid& value);

  // Variable-size values, always behind a reference.
  /// PtypString from UTF-8 text. REQUIRES: valid UTF-8.
  [[nodiscard]] static Property unicode(std::uint16_t id, std::string_view utf8, Placement placement = Placement::Auto);
  /// PtypString8 of the given bytes, unchanged (add the terminating zero yourself if wanted).
  [[nodiscard]] static Property string8(std::uint16_t id, std::string_view bytes,
                                        Placement placement = Placement::Auto);
  [[nodiscard]] static Property binary(std::uint16_t id, std::span<const std::uint8_t> bytes,
                                       Placement placement = Placement::Auto);
  /// PtypObject: the subnode nid of the object and its size, the 8 bytes an attachment stores.
  [[nodiscard]] static Property object(std::uint16_t id, std::uint32_t nid, std::uint32_t size,
                                       Placement placement = Placement::Auto);

  /// Any type from its stored bytes (multi-valued types, types the reader does not know, fixed
  /// types of a wrong size).
  [[nodiscard]] static Property stored(std::uint16_t id, std::uint16_t type, std::span<const std::uint8_t> bytes,
                                       Placement placement = Placement::Auto);
  /// The four value bytes of a record (or a cell's first four bytes) set to `value` as they are:
  /// an in-record value, or a reference (0, a heap id, a subnode nid) the test chose.
  [[nodiscard]] static Property reference(std::uint16_t id, std::uint16_t type, std::uint32_t value);
  /// Bytes laid down as they are where the value goes.
  [[nodiscard]] static Property verbatim(std::uint16_t id, std::uint16_t type, std::span<const std::uint8_t> bytes);
};

/// The UTF-16LE code units of UTF-8 text, without a terminator. REQUIRES: valid UTF-8 (else
/// std::invalid_argument: a bug in the test).
[[nodiscard]] Bytes utf16le(std::string_view utf8);

/// The GUID written in registry form, "{00062002-0000-0000-C000-000000000046}". REQUIRES: that
/// form (else std::invalid_argument).
[[nodiscard]] Guid parse_guid(std::string_view registry_text);

}  // namespace pst_writer::ltp
