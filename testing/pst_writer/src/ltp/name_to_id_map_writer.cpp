// name_to_id_map_writer.cpp - building the name-to-id streams.
#include "pst_writer/ltp/name_to_id_map_writer.hpp"

#include <stdexcept>

#include "pst_writer/ids.hpp"

namespace pst_writer::ltp {
namespace {

constexpr std::uint16_t kBucketCount = 0x0001;
constexpr std::uint16_t kGuidStream = 0x0002;
constexpr std::uint16_t kEntryStream = 0x0003;
constexpr std::uint16_t kStringStream = 0x0004;
constexpr std::int32_t kBuckets = 251;  // what the format's writers use; readers here ignore it

std::uint16_t kind_and_set(std::uint16_t set, bool string_name) {
  if (set > 0x7FFF) throw std::invalid_argument("pst_writer: wGuid has 15 bits");
  return static_cast<std::uint16_t>(set << 1 | (string_name ? 1 : 0));
}

}  // namespace

std::uint16_t NameToIdMapWriter::add_guid(const Guid& guid) {
  streams_.guids.insert(streams_.guids.end(), guid.begin(), guid.end());
  return static_cast<std::uint16_t>(2 + streams_.guids.size() / guid.size());
}

void NameToIdMapWriter::add_numeric(std::uint16_t set, std::uint32_t number, std::uint16_t prop_index) {
  add_record(number, kind_and_set(set, false), prop_index);
}

void NameToIdMapWriter::add_string(std::uint16_t set, std::string_view utf8_name, std::uint16_t prop_index) {
  const Bytes name = utf16le(utf8_name);
  const auto offset = static_cast<std::uint32_t>(streams_.strings.size());
  append_le(streams_.strings, static_cast<std::uint32_t>(name.size()));
  streams_.strings.insert(streams_.strings.end(), name.begin(), name.end());
  streams_.strings.resize(static_cast<std::size_t>(round_up(streams_.strings.size(), 4)), 0);
  add_record(offset, kind_and_set(set, true), prop_index);
}

void NameToIdMapWriter::add_record(std::uint32_t property_id, std::uint16_t kind, std::uint16_t prop_index) {
  append_le(streams_.entries, property_id);
  append_le(streams_.entries, kind);
  append_le(streams_.entries, prop_index);
}

PropertyContextWriter NameToIdMapWriter::context(PcOptions options) const {
  PropertyContextWriter pc(std::move(options));
  pc.add(Property::int32(kBucketCount, kBuckets));
  pc.add(Property::binary(kGuidStream, streams_.guids));
  pc.add(Property::binary(kEntryStream, streams_.entries));
  pc.add(Property::binary(kStringStream, streams_.strings));
  return pc;
}

pff::NbtEntry NameToIdMapWriter::write(ArchiveBuilder& builder, SubnodeIds& ids, PcOptions options) const {
  return add_context_node(builder, pff::NbtEntry{.nid = well_known_nid::kNameToIdMap},
                          context(std::move(options)).write(builder, ids));
}

}  // namespace pst_writer::ltp
