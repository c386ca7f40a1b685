// named_properties.cpp - the name-to-id map of the thirteen names and one-off entry ids.
#include "pst_writer/messaging/named_properties.hpp"

#include <algorithm>
#include <array>

#include "pff/prop_value.hpp"
#include "pst_writer/ltp/context_node.hpp"
#include "pst_writer/ltp/name_to_id_map_writer.hpp"

namespace pst_writer::messaging {
namespace {

enum class Set { Appointment, Task, Address };

struct NamedEntry {
  Set set;
  std::uint32_t lid;
  std::uint16_t id;
};

constexpr std::array<NamedEntry, 13> kNames{{
    {Set::Appointment, 0x820D, named_id::kAppointmentStart},
    {Set::Appointment, 0x820E, named_id::kAppointmentEnd},
    {Set::Appointment, 0x8208, named_id::kLocation},
    {Set::Appointment, 0x8215, named_id::kAllDay},
    {Set::Appointment, 0x8223, named_id::kRecurring},
    {Set::Task, 0x8104, named_id::kTaskStart},
    {Set::Task, 0x8105, named_id::kTaskDue},
    {Set::Task, 0x8102, named_id::kPercentComplete},
    {Set::Task, 0x811C, named_id::kTaskComplete},
    {Set::Address, 0x8083, named_id::kEmail1Address},
    {Set::Address, 0x8093, named_id::kEmail2Address},
    {Set::Address, 0x80A3, named_id::kEmail3Address},
    {Set::Address, 0x8054, named_id::kOneOffMembers},
}};

constexpr std::uint8_t kOneOffUid[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                         0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
constexpr std::uint16_t kOneOffUnicode = 0x8000;
constexpr std::uint16_t kMultipleBinary = 0x1102;

Bytes one_off_header(bool unicode) {
  Bytes entry;
  append_le(entry, std::uint32_t{0});  // flags
  for (const std::uint8_t byte : kOneOffUid) entry.push_back(byte);
  append_le(entry, std::uint16_t{0});
  append_le(entry, static_cast<std::uint16_t>(unicode ? kOneOffUnicode : 0));
  return entry;
}

void append_text(Bytes& out, std::string_view text, bool unicode) {
  if (unicode) {
    const Bytes units = ltp::utf16le(text);
    out.insert(out.end(), units.begin(), units.end());
    append_le(out, std::uint16_t{0});
  } else {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
  }
}

}  // namespace

ltp::NameToIdMapWriter standard_name_map(std::span<const std::uint16_t> leave_out) {
  ltp::NameToIdMapWriter map;
  const std::uint16_t appointment = map.add_guid(ltp::parse_guid(ltp::well_known_guid::kAppointment));
  const std::uint16_t task = map.add_guid(ltp::parse_guid(ltp::well_known_guid::kTask));
  const std::uint16_t address = map.add_guid(ltp::parse_guid(ltp::well_known_guid::kAddress));
  for (const NamedEntry& name : kNames) {
    if (std::find(leave_out.begin(), leave_out.end(), name.id) != leave_out.end()) continue;
    const std::uint16_t set = name.set == Set::Appointment ? appointment : name.set == Set::Task ? task : address;
    map.add_numeric(set, name.lid, static_cast<std::uint16_t>(name.id - 0x8000));
  }
  return map;
}

pff::NbtEntry write_named_property_map(ArchiveBuilder& builder, std::span<const std::uint16_t> leave_out) {
  ltp::SubnodeIds ids;
  return standard_name_map(leave_out).write(builder, ids);
}

Bytes one_off_entry(std::string_view name, std::string_view address_type, std::string_view address, bool unicode) {
  Bytes entry = one_off_header(unicode);
  append_text(entry, name, unicode);
  append_text(entry, address_type, unicode);
  append_text(entry, address, unicode);
  return entry;
}

Bytes one_off_entry_units(std::span<const std::uint16_t> name_units) {
  Bytes entry = one_off_header(true);
  for (const std::uint16_t unit : name_units) append_le(entry, unit);
  append_le(entry, std::uint16_t{0});
  append_text(entry, "SMTP", true);
  append_text(entry, "x@example.com", true);
  return entry;
}

Bytes multi_binary(std::span<const Bytes> values) {
  Bytes out;
  append_le(out, static_cast<std::uint32_t>(values.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(4 + 4 * values.size());
  for (const Bytes& value : values) {
    append_le(out, offset);
    offset += static_cast<std::uint32_t>(value.size());
  }
  for (const Bytes& value : values) out.insert(out.end(), value.begin(), value.end());
  return out;
}

ltp::Property one_off_members_property(std::span<const Bytes> entries) {
  return ltp::Property::stored(named_id::kOneOffMembers, kMultipleBinary, multi_binary(entries));
}

}  // namespace pst_writer::messaging
