// property_value.cpp - the natural bytes of property values, UTF-16LE and GUID text.
#include "pst_writer/ltp/property_value.hpp"

#include <bit>
#include <stdexcept>

#include "pff/prop_value.hpp"
#include "text/utf8.hpp"

namespace pst_writer::ltp {
namespace {

template <typename T>
Bytes le_bytes(T value) {
  Bytes out;
  append_le(out, value);
  return out;
}

Property natural(std::uint16_t id, std::uint16_t type, Bytes bytes, Placement placement = Placement::Auto) {
  return Property{id, type, Stored{std::move(bytes), placement}};
}

unsigned hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  throw std::invalid_argument("pst_writer: not a hexadecimal digit in a GUID");
}

}  // namespace

Property Property::int16(std::uint16_t id, std::int16_t value) {
  return natural(id, pff::ptype::kInteger16, le_bytes(static_cast<std::uint16_t>(value)));
}
Property Property::int32(std::uint16_t id, std::int32_t value) {
  return natural(id, pff::ptype::kInteger32, le_bytes(static_cast<std::uint32_t>(value)));
}
Property Property::error_code(std::uint16_t id, std::uint32_t value) {
  return natural(id, pff::ptype::kErrorCode, le_bytes(value));
}
Property Property::boolean(std::uint16_t id, bool value) {
  return natural(id, pff::ptype::kBoolean, Bytes{static_cast<std::uint8_t>(value ? 1 : 0)});
}
Property Property::float32(std::uint16_t id, float value) {
  return natural(id, pff::ptype::kFloating32, le_bytes(std::bit_cast<std::uint32_t>(value)));
}
Property Property::float64(std::uint16_t id, double value) {
  return natural(id, pff::ptype::kFloating64, le_bytes(std::bit_cast<std::uint64_t>(value)));
}
Property Property::int64(std::uint16_t id, std::int64_t value) {
  return natural(id, pff::ptype::kInteger64, le_bytes(static_cast<std::uint64_t>(value)));
}
Property Property::currency(std::uint16_t id, std::int64_t value) {
  return natural(id, pff::ptype::kCurrency, le_bytes(static_cast<std::uint64_t>(value)));
}
Property Property::time(std::uint16_t id, std::uint64_t filetime) {
  return natural(id, pff::ptype::kTime, le_bytes(filetime));
}
Property Property::guid(std::uint16_t id, const Guid& value) {
  return natural(id, pff::ptype::kGuid, Bytes(value.begin(), value.end()));
}

Property Property::unicode(std::uint16_t id, std::string_view utf8, Placement placement) {
  return natural(id, pff::ptype::kString, utf16le(utf8), placement);
}
Property Property::string8(std::uint16_t id, std::string_view bytes, Placement placement) {
  return natural(id, pff::ptype::kString8, Bytes(bytes.begin(), bytes.end()), placement);
}
Property Property::binary(std::uint16_t id, std::span<const std::uint8_t> bytes, Placement placement) {
  return natural(id, pff::ptype::kBinary, Bytes(bytes.begin(), bytes.end()), placement);
}
Property Property::object(std::uint16_t id, std::uint32_t nid, std::uint32_t size, Placement placement) {
  Bytes bytes;
  append_le(bytes, nid);
  append_le(bytes, size);
  return natural(id, pff::ptype::kObject, std::move(bytes), placement);
}
Property Property::stored(std::uint16_t id, std::uint16_t type, std::span<const std::uint8_t> bytes,
                          Placement placement) {
  return natural(id, type, Bytes(bytes.begin(), bytes.end()), placement);
}
Property Property::reference(std::uint16_t id, std::uint16_t type, std::uint32_t value) {
  return Property{id, type, Verbatim{le_bytes(value)}};
}
Property Property::verbatim(std::uint16_t id, std::uint16_t type, std::span<const std::uint8_t> bytes) {
  return Property{id, type, Verbatim{Bytes(bytes.begin(), bytes.end())}};
}

Bytes utf16le(std::string_view utf8) {
  Bytes out;
  auto unit = [&out](std::uint32_t u) { append_le(out, static_cast<std::uint16_t>(u)); };
  for (std::size_t i = 0; i < utf8.size();) {
    const text::utf8::Unit decoded = text::utf8::decode_at(utf8, i);
    if (!decoded.valid) throw std::invalid_argument("pst_writer: invalid UTF-8");
    i += decoded.length;
    std::uint32_t code = decoded.code_point;
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

Guid parse_guid(std::string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-') {
    throw std::invalid_argument("pst_writer: a GUID must be written {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
  }
  auto number = [&](std::size_t at, std::size_t digits) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < digits; ++k) value = (value << 4) | hex_digit(text[at + k]);
    return value;
  };
  Guid guid{};
  const std::uint32_t data1 = number(1, 8);
  const std::uint32_t data2 = number(10, 4);
  const std::uint32_t data3 = number(15, 4);
  for (std::size_t k = 0; k < 4; ++k) guid[k] = static_cast<std::uint8_t>(data1 >> (8 * k));
  for (std::size_t k = 0; k < 2; ++k) guid[4 + k] = static_cast<std::uint8_t>(data2 >> (8 * k));
  for (std::size_t k = 0; k < 2; ++k) guid[6 + k] = static_cast<std::uint8_t>(data3 >> (8 * k));
  guid[8] = static_cast<std::uint8_t>(number(20, 2));
  guid[9] = static_cast<std::uint8_t>(number(22, 2));
  for (std::size_t k = 0; k < 6; ++k) guid[10 + k] = static_cast<std::uint8_t>(number(25 + 2 * k, 2));
  return guid;
}

}  // namespace pst_writer::ltp
