// name_to_id_map_writer.hpp - writes the name-to-id map: the property context of node 0x61
// with its three streams, GUIDs (0x0002), NAMEID records (0x0003) and string names (0x0004).
//
// A NAMEID record is dwPropertyID u32 (a number, or the name's offset in the string stream),
// then N (bit 0: a string name) with wGuid in bits 1-15 (1 PS_MAPI, 2 PS_PUBLIC_STRINGS, 3 and up
// the GUID stream's entries), then wPropIdx u16: the property gets id 0x8000 + wPropIdx. A
// string name is a u32 byte length and UTF-16LE, padded to four bytes.
//
//   NameToIdMapWriter map;
//   const std::uint16_t task = map.add_guid(parse_guid(well_known_guid::kTask));
//   map.add_numeric(task, 0x8105, 3);                    // "PSETID_Task 0x8105" is 0x8003
//   map.add_string(kPublicStringsSet, "Keywords", 4);
//   map.write(builder, ids);
#pragma once

#include <cstdint>
#include <string_view>

#include "pff/nodes.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ltp/context_node.hpp"
#include "pst_writer/ltp/property_context_writer.hpp"
#include "pst_writer/ltp/property_value.hpp"

namespace pst_writer::ltp {

/// wGuid values of the two sets that have no GUID-stream entry.
inline constexpr std::uint16_t kNoSet = 0;
inline constexpr std::uint16_t kPsMapiSet = 1;
inline constexpr std::uint16_t kPublicStringsSet = 2;

namespace well_known_guid {
inline constexpr std::string_view kPsMapi = "{00020328-0000-0000-C000-000000000046}";
inline constexpr std::string_view kPublicStrings = "{00020329-0000-0000-C000-000000000046}";
inline constexpr std::string_view kAppointment = "{00062002-0000-0000-C000-000000000046}";
inline constexpr std::string_view kTask = "{00062003-0000-0000-C000-000000000046}";
inline constexpr std::string_view kAddress = "{00062004-0000-0000-C000-000000000046}";
inline constexpr std::string_view kCommon = "{00062008-0000-0000-C000-000000000046}";
inline constexpr std::string_view kLog = "{0006200A-0000-0000-C000-000000000046}";
inline constexpr std::string_view kNote = "{0006200E-0000-0000-C000-000000000046}";
inline constexpr std::string_view kMeeting = "{6ED8DA90-450B-101B-98DA-00AA003F1305}";
}  // namespace well_known_guid

/// The three streams as they will be stored; tests may edit them before writing.
struct NameIdStreams {
  Bytes guids;
  Bytes entries;
  Bytes strings;
};

class NameToIdMapWriter {
 public:
  /// Appends a GUID to the GUID stream; returns the wGuid that names it (3 for the first).
  std::uint16_t add_guid(const Guid& guid);
  /// A numeric name of set `set` (a wGuid).
  void add_numeric(std::uint16_t set, std::uint32_t number, std::uint16_t prop_index);
  /// A string name of set `set`, appended to the string stream.
  void add_string(std::uint16_t set, std::string_view utf8_name, std::uint16_t prop_index);
  /// A record of exactly these fields, for damage: a string offset past the stream, say.
  void add_record(std::uint32_t property_id, std::uint16_t kind_and_set, std::uint16_t prop_index);

  [[nodiscard]] NameIdStreams& streams() noexcept { return streams_; }

  /// The map's property context: the bucket count (0x0001) and the three streams.
  [[nodiscard]] PropertyContextWriter context(PcOptions options = {}) const;
  /// Writes the context as node 0x61.
  pff::NbtEntry write(ArchiveBuilder& builder, SubnodeIds& ids, PcOptions options = {}) const;

 private:
  NameIdStreams streams_;
};

}  // namespace pst_writer::ltp
