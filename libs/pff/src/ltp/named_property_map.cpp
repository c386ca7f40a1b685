// named_property_map.cpp - reading the name-to-id streams into key texts.
#include "pff/named_property_map.hpp"

#include <fmt/format.h>

#include <array>
#include <vector>

#include "pff/byte_cursor.hpp"
#include "pff/property_context.hpp"
#include "pff/pst_file.hpp"
#include "text_bridge.hpp"
#include "pff/property_tags.hpp"

namespace pff {
namespace {

constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kGuidSize = 16;

struct WellKnownSet {
  std::string_view guid;
  std::string_view name;
};

constexpr std::array<WellKnownSet, 9> kWellKnownSets{{
    {"{00020328-0000-0000-C000-000000000046}", "PS_MAPI"},
    {"{00020329-0000-0000-C000-000000000046}", "PS_PUBLIC_STRINGS"},
    {"{00062002-0000-0000-C000-000000000046}", "PSETID_Appointment"},
    {"{00062003-0000-0000-C000-000000000046}", "PSETID_Task"},
    {"{00062004-0000-0000-C000-000000000046}", "PSETID_Address"},
    {"{00062008-0000-0000-C000-000000000046}", "PSETID_Common"},
    {"{0006200A-0000-0000-C000-000000000046}", "PSETID_Log"},
    {"{0006200E-0000-0000-C000-000000000046}", "PSETID_Note"},
    {"{6ED8DA90-450B-101B-98DA-00AA003F1305}", "PSETID_Meeting"},
}};

std::vector<std::uint8_t> stream_of(const PropertyContext& pc, std::uint16_t id) {
  auto bytes = pc.get_bytes(id);
  if (!bytes) return {};
  return {bytes->begin(), bytes->end()};
}

std::string set_name(std::uint16_t guid_index, std::span<const std::uint8_t> guids) {
  if (guid_index == 0) return {};
  if (guid_index == 1) return "PS_MAPI";
  if (guid_index == 2) return "PS_PUBLIC_STRINGS";
  const std::size_t number = std::size_t{guid_index} - 3;
  if (guids.size() < kGuidSize * (number + 1)) return {};
  std::string text = guid_text(guids.subspan(kGuidSize * number).first<kGuidSize>());
  for (const auto& known : kWellKnownSets) {
    if (known.guid == text) return std::string(known.name);
  }
  return text;
}

}  // namespace

std::string guid_text(std::span<const std::uint8_t, 16> g) {
  const std::span<const std::uint8_t> bytes(g);
  return fmt::format("{{{:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}}}",
                     read_le_unchecked<std::uint32_t>(bytes, 0), read_le_unchecked<std::uint16_t>(bytes, 4),
                     read_le_unchecked<std::uint16_t>(bytes, 6), g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
}

ReadResult<NamedPropertyMap> NamedPropertyMap::load(PstFile& pst, std::span<const NbtEntry> entries) {
  const NbtEntry* node = nullptr;
  for (const auto& entry : entries) {
    if (entry.nid == node_type::kNameToIdMap) {
      node = &entry;
      break;
    }
  }
  if (node == nullptr) return NamedPropertyMap{};
  auto pc = PropertyContext::open(pst, node->bid_data, node->bid_sub, {});
  if (!pc) {
    if (pc.error().is_io()) return std::unexpected(std::move(pc.error()));
    return NamedPropertyMap{};
  }
  const auto guids = stream_of(*pc, tag::PR_NAMEID_STREAM_GUID);
  const auto records = stream_of(*pc, tag::PR_NAMEID_STREAM_ENTRY);
  const auto strings = stream_of(*pc, tag::PR_NAMEID_STREAM_STRING);
  const std::span<const std::uint8_t> string_view(strings);

  Map keys;
  for (std::size_t at = 0; at + kEntrySize <= records.size(); at += kEntrySize) {
    const std::span<const std::uint8_t> record = std::span<const std::uint8_t>(records).subspan(at, kEntrySize);
    const auto property_id = read_le_unchecked<std::uint32_t>(record, 0);
    const auto guid_and_kind = read_le_unchecked<std::uint16_t>(record, 4);
    const auto index = read_le_unchecked<std::uint16_t>(record, 6);
    if (index >= 0x8000) continue;
    const std::string set = set_name(static_cast<std::uint16_t>(guid_and_kind >> 1), guids);
    std::string part;
    if ((guid_and_kind & 1) != 0) {
      const std::uint64_t offset = property_id;
      if (offset + 4 > strings.size()) continue;
      const std::uint64_t length = read_le_unchecked<std::uint32_t>(string_view, static_cast<std::size_t>(offset));
      if (offset + 4 + length > strings.size()) continue;
      const auto name_bytes = string_view.subspan(static_cast<std::size_t>(offset) + 4, static_cast<std::size_t>(length));
      part = fmt::format("\"{}\"", detail::utf16le_text(name_bytes));
    } else {
      part = fmt::format("0x{:04X}", property_id);
    }
    keys.insert_or_assign(static_cast<std::uint16_t>(0x8000 + index),
                          set.empty() ? std::move(part) : fmt::format("{} {}", set, part));
  }
  return NamedPropertyMap(std::move(keys));
}

std::optional<std::uint16_t> NamedPropertyMap::get(std::string_view key) const {
  for (const auto& [id, text] : keys_) {
    if (text == key) return id;
  }
  return std::nullopt;
}

}  // namespace pff
