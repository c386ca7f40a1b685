// named_properties.hpp - the thirteen named properties item reading resolves, each under a
// fixed property id of this writer, and the values of the kinds that use them: appointment
// times, task dates, contact addresses and contact-group members (one-off entry ids).
//
//   write_named_property_map(builder);
//   mail.extra.push_back(ltp::Property::time(named_id::kAppointmentStart, start));
//   mail.extra.push_back(one_off_members_property({one_off_entry("Ann", "SMTP", "ann@example.com")}));
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pff/nodes.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/bytes.hpp"
#include "pst_writer/ltp/name_to_id_map_writer.hpp"
#include "pst_writer/ltp/property_value.hpp"

namespace pst_writer::messaging {

/// The ids `write_named_property_map` gives the thirteen names.
namespace named_id {
inline constexpr std::uint16_t kAppointmentStart = 0x8000;  // PSETID_Appointment 0x820D
inline constexpr std::uint16_t kAppointmentEnd = 0x8001;    // PSETID_Appointment 0x820E
inline constexpr std::uint16_t kLocation = 0x8002;          // PSETID_Appointment 0x8208
inline constexpr std::uint16_t kAllDay = 0x8003;            // PSETID_Appointment 0x8215
inline constexpr std::uint16_t kRecurring = 0x8004;         // PSETID_Appointment 0x8223
inline constexpr std::uint16_t kTaskStart = 0x8005;         // PSETID_Task 0x8104
inline constexpr std::uint16_t kTaskDue = 0x8006;           // PSETID_Task 0x8105
inline constexpr std::uint16_t kPercentComplete = 0x8007;   // PSETID_Task 0x8102
inline constexpr std::uint16_t kTaskComplete = 0x8008;      // PSETID_Task 0x811C
inline constexpr std::uint16_t kEmail1Address = 0x8009;     // PSETID_Address 0x8083
inline constexpr std::uint16_t kEmail2Address = 0x800A;     // PSETID_Address 0x8093
inline constexpr std::uint16_t kEmail3Address = 0x800B;     // PSETID_Address 0x80A3
inline constexpr std::uint16_t kOneOffMembers = 0x800C;     // PSETID_Address 0x8054
}  // namespace named_id

/// The map naming all thirteen but those in `leave_out` (ids of `named_id`).
[[nodiscard]] ltp::NameToIdMapWriter standard_name_map(std::span<const std::uint16_t> leave_out = {});
/// Writes node 0x61 naming all thirteen; `leave_out` lists ids (of `named_id`) to omit.
pff::NbtEntry write_named_property_map(ArchiveBuilder& builder, std::span<const std::uint16_t> leave_out = {});

/// A one-off entry id: flags, the one-off provider UID, version, flags (bit 15: Unicode), then
/// display name, address type and address, each zero-terminated.
[[nodiscard]] Bytes one_off_entry(std::string_view name, std::string_view address_type, std::string_view address,
                                  bool unicode = true);
/// A one-off entry whose Unicode display name is these code units (a lone surrogate, say).
[[nodiscard]] Bytes one_off_entry_units(std::span<const std::uint16_t> name_units);

/// A multi-valued binary: count, one offset per value, the values back to back.
[[nodiscard]] Bytes multi_binary(std::span<const Bytes> values);
/// PidLidDistributionListOneOffMembers holding `entries`.
[[nodiscard]] ltp::Property one_off_members_property(std::span<const Bytes> entries);

}  // namespace pst_writer::messaging
