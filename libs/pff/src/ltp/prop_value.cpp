// prop_value.cpp - decoding stored bytes into a PropValue, and its debug text.
#include "pff/prop_value.hpp"
#include "pff/overloaded.hpp"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <optional>

#include "pff/byte_cursor.hpp"
#include "text_bridge.hpp"

namespace pff {
namespace {

std::string debug_bytes(const std::vector<std::uint8_t>& bytes) { return fmt::format("[{}]", fmt::join(bytes, ", ")); }

std::string debug_quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", u);
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string debug_float(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e16) {
    return fmt::format("{:.1f}", value);
  }
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return fmt::format("{}", value);
}

}  // namespace

namespace {

/// The value of a type that keeps none of its stored bytes (numbers, times, object references and
/// UTF-16 text, which is decoded); nothing for the types that keep them, and for a number whose
/// bytes are too few, which is kept raw.
std::optional<PropValue> value_not_kept(std::uint16_t type, std::span<const std::uint8_t> view) {
  ByteCursor c(view);
  switch (type) {
    case ptype::kFloating64:
    case ptype::kFloatingTime:
      if (const double value = std::bit_cast<double>(c.u64()); c.ok()) return PropValue{PropValue::Float{value}};
      break;
    case ptype::kCurrency:
    case ptype::kInteger64:
      if (const auto value = static_cast<std::int64_t>(c.u64()); c.ok()) return PropValue{PropValue::Int{value}};
      break;
    case ptype::kTime:
      if (const std::uint64_t value = c.u64(); c.ok()) return PropValue{PropValue::Time{value}};
      break;
    case ptype::kObject:
      if (view.size() == 8) {
        const std::uint32_t nid = c.u32();
        return PropValue{PropValue::Object{nid, c.u32()}};
      }
      break;
    case ptype::kString:
      return PropValue{PropValue::Unicode{detail::utf16le_text(view)}};
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace

PropValue PropValue::from_bytes(std::uint16_t type, std::vector<std::uint8_t> bytes) {
  if (auto value = value_not_kept(type, bytes)) return std::move(*value);
  switch (type) {
    // Kept as stored: which trailing zeros are the terminator depends on the code page, known
    // only when the string is decoded (zero units for UTF-16, zero bytes otherwise).
    case ptype::kString8:
      return {String8{std::move(bytes)}};
    case ptype::kGuid:
    case ptype::kBinary:
      return {Bytes{std::move(bytes)}};
    default:
      break;
  }
  return {Raw{type, std::move(bytes)}};
}

PropValue PropValue::from_view(std::uint16_t type, std::span<const std::uint8_t> bytes) {
  if (auto value = value_not_kept(type, bytes)) return std::move(*value);
  return from_bytes(type, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::string PropValue::debug_text() const {
  return std::visit(
      overloaded{
          [](const Int& v) { return fmt::format("Int({})", v.value); },
          [](const Float& v) { return fmt::format("Float({})", debug_float(v.value)); },
          [](const Bool& v) { return fmt::format("Bool({})", v.value); },
          [](const Unicode& v) { return fmt::format("Unicode({})", debug_quoted(v.text)); },
          [](const String8& v) { return fmt::format("String8({})", debug_bytes(v.bytes)); },
          [](const Bytes& v) { return fmt::format("Bytes({})", debug_bytes(v.bytes)); },
          [](const Time& v) { return fmt::format("Time({})", v.filetime); },
          [](const Object& v) { return fmt::format("Object {{ nid: {}, size: {} }}", v.nid, v.size); },
          [](const MissingSubnode& v) { return fmt::format("MissingSubnode({})", v.nid); },
          [](const Deferred& v) { return fmt::format("Deferred {{ bid_data: {}, size: {} }}", v.bid_data, v.size); },
          [](const Unreadable& v) { return fmt::format("Unreadable({})", debug_quoted(v.reason)); },
          [](const Raw& v) { return fmt::format("Raw {{ ptype: {}, bytes: {} }}", v.ptype, debug_bytes(v.bytes)); },
      },
      value);
}

}  // namespace pff
