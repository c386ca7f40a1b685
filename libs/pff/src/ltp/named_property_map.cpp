// named_property_map.cpp - reading the name-to-id streams into key texts.
#include "pff/named_property_map.hpp"

#include <fmt/format.h>

#include <array>
#include <vector>

#include "pff/byte_cursor.hpp"
#include "pff/property_context.hpp"
#include "pff/property_tags.hpp"
#include "pff/pst_file.hpp"
#include "text_bridge.hpp"

namespace pff {
namespace {

// Turns the name-to-id node of a PST file into a map from property id to readable key text.
// Loading opens the node's property context, copies out the GUID, record and string streams, and
// joins each record's set name with a quoted name or a hexadecimal number. Lookup runs the other
// way, from key text to id, so a caller must spell the key exactly as loading builds it.
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kGuidSize = 16;

struct WellKnownSet {
  std::string_view guid;
  std::string_view name;
};

// Compared as text with what `guid_text` produces, so an entry must keep the braces and upper-case
// digits or it will not match.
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

// An absent stream, or one not stored as bytes, reads as empty.
std::vector<std::uint8_t> stream_of(const PropertyContext& pc, std::uint16_t id) {
  auto bytes = pc.get_bytes(id);
  if (!bytes) return {};
  return {bytes->begin(), bytes->end()};
}

// An empty result means the set is unknown; `load` then writes the key without a set.
std::string set_name(std::uint16_t guid_index, std::span<const std::uint8_t> guids) {
  if (guid_index == 0) return {};
  if (guid_index == 1) return "PS_MAPI";
  if (guid_index == 2) return "PS_PUBLIC_STRINGS";
  // Stored GUIDs start at index 3: index 4 gives number 1, needs 32 bytes of stream and reads
  // bytes 16 to 31.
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
  // Data1 u32, Data2 u16, Data3 u16 little-endian, then Data4 as stored; the extent is 16.
  ByteCursor c(g);
  const std::uint32_t data1 = c.u32();
  const std::uint16_t data2 = c.u16();
  const std::uint16_t data3 = c.u16();
  return fmt::format("{{{:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}}}", data1, data2, data3,
                     g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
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
    // Only an I/O failure is passed on; a damaged node just leaves the map empty.
    if (pc.error().is_io()) return std::unexpected(std::move(pc.error()));
    return NamedPropertyMap{};
  }
  const auto guids = stream_of(*pc, tag::PR_NAMEID_STREAM_GUID);
  const auto records = stream_of(*pc, tag::PR_NAMEID_STREAM_ENTRY);
  const auto strings = stream_of(*pc, tag::PR_NAMEID_STREAM_STRING);
  const std::span<const std::uint8_t> string_view(strings);

  Map keys;
  // Records of dwPropertyID u32, wGuid u16 (kind in bit 0), wPropIdx u16; a partial record at
  // the end is ignored.
  ByteCursor record_cursor(records);
  while (record_cursor.remaining() >= kEntrySize) {
    const std::uint32_t property_id = record_cursor.u32();
    const std::uint16_t guid_and_kind = record_cursor.u16();
    const std::uint16_t index = record_cursor.u16();
    // The id is 0x8000 + index in 16 bits, so an index of 0x8000 would wrap to id 0.
    if (index >= 0x8000) continue;
    // The kind bit is shifted out: 0x0007 is set index 3 with a string name.
    const std::string set = set_name(static_cast<std::uint16_t>(guid_and_kind >> 1), guids);
    std::string part;
    if ((guid_and_kind & 1) != 0) {
      // The name is a u32 length, then that many bytes of UTF-16, at the record's offset.
      ByteCursor name(string_view, property_id);
      const std::uint32_t length = name.u32();
      const auto name_bytes = name.bytes(length);
      // A name running past the string stream loses only its own record.
      if (!name.ok()) continue;
      part = fmt::format("\"{}\"", detail::utf16le_text(name_bytes));
    } else {
      part = fmt::format("0x{:04X}", property_id);
    }
    // When two records share an index, the later one wins.
    keys.insert_or_assign(static_cast<std::uint16_t>(0x8000 + index),
                          set.empty() ? std::move(part) : fmt::format("{} {}", set, part));
  }
  return NamedPropertyMap(std::move(keys));
}

// The map is keyed by id, so finding a text means scanning the entries.
std::optional<std::uint16_t> NamedPropertyMap::get(std::string_view key) const {
  for (const auto& [id, text] : keys_) {
    if (text == key) return id;
  }
  return std::nullopt;
}

}  // namespace pff
