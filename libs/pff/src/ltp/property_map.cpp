// property_map.cpp - typed getters over a map of property values.
#include "pff/property_map.hpp"

#include "text_bridge.hpp"

namespace pff {

// Typed reads over stored property values: each getter looks the id up and answers only when the
// stored variant suits it, so an absent property and one of another type both give no value.
// String reads also draw on the object's code page properties.
const PropValue* PropertyMap::find(std::uint16_t id) const { return values_.find(id); }

// A boolean counts as 1 or 0 here, while `get_i64` accepts integers only.
std::optional<std::int64_t> PropertyMap::get_int(std::uint16_t id) const {
  const PropValue* v = find(id);
  if (v == nullptr) return std::nullopt;
  if (const auto* i = v->get_if<PropValue::Int>()) return i->value;
  if (const auto* b = v->get_if<PropValue::Bool>()) return b->value ? 1 : 0;
  return std::nullopt;
}

std::optional<std::int64_t> PropertyMap::get_i64(std::uint16_t id) const {
  const PropValue* v = find(id);
  if (v == nullptr) return std::nullopt;
  if (const auto* i = v->get_if<PropValue::Int>()) return i->value;
  return std::nullopt;
}

std::optional<bool> PropertyMap::get_bool(std::uint16_t id) const {
  const PropValue* v = find(id);
  if (v == nullptr) return std::nullopt;
  if (const auto* b = v->get_if<PropValue::Bool>()) return b->value;
  if (const auto* i = v->get_if<PropValue::Int>()) return i->value != 0;
  return std::nullopt;
}

std::optional<std::uint64_t> PropertyMap::get_time(std::uint16_t id) const {
  const PropValue* v = find(id);
  if (v == nullptr) return std::nullopt;
  if (const auto* t = v->get_if<PropValue::Time>()) return t->filetime;
  return std::nullopt;
}

// The span views the stored bytes without copying, so it must not outlive the value in this map.
std::optional<std::span<const std::uint8_t>> PropertyMap::get_bytes(std::uint16_t id) const {
  const PropValue* v = find(id);
  if (v == nullptr) return std::nullopt;
  if (const auto* b = v->get_if<PropValue::Bytes>()) return std::span<const std::uint8_t>(b->bytes);
  return std::nullopt;
}

std::optional<std::uint32_t> PropertyMap::code_page() const {
  for (const std::uint16_t id : {prop::kMessageCodepage, prop::kInternetCpid}) {
    // The first id that holds a number wins. Masking keeps the low 32 bits, so a stored -1 becomes
    // 0xFFFFFFFF.
    if (auto value = get_int(id)) return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*value) & 0xFFFFFFFFu);
  }
  return std::nullopt;
}

std::optional<text::DecodedText> PropertyMap::get_string(std::uint16_t id,
                                                         std::optional<std::uint32_t> default_code_page) const {
  const PropValue* v = find(id);
  if (v == nullptr) return std::nullopt;
  if (const auto* u = v->get_if<PropValue::Unicode>()) return detail::unicode_decoded(u->text);
  if (const auto* s = v->get_if<PropValue::String8>()) {
    // The object's own code page takes precedence; the caller's default serves only when neither
    // property gives one.
    const auto own = code_page();
    return detail::decode_8bit(s->bytes, own ? own : default_code_page);
  }
  return std::nullopt;
}

}  // namespace pff
