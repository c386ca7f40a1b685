// named_ids.hpp - the property ids this archive assigns to the named properties item reading
// needs (appointment times, task dates, contact addresses, contact-group members).
#pragma once

#include <cstdint>
#include <optional>

namespace archive {

struct NamedIds {
  std::optional<std::uint16_t> appointment_start;
  std::optional<std::uint16_t> appointment_end;
  std::optional<std::uint16_t> location;
  std::optional<std::uint16_t> all_day;
  std::optional<std::uint16_t> recurring;
  std::optional<std::uint16_t> task_start;
  std::optional<std::uint16_t> task_due;
  std::optional<std::uint16_t> percent_complete;
  std::optional<std::uint16_t> task_complete;
  std::optional<std::uint16_t> email1_address;
  std::optional<std::uint16_t> email2_address;
  std::optional<std::uint16_t> email3_address;
  std::optional<std::uint16_t> one_off_members;
  friend bool operator==(const NamedIds&, const NamedIds&) = default;
};

}  // namespace archive
