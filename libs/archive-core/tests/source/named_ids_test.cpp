// named_ids_test.cpp - resolving the named properties item reading needs from a name-to-id map.
#include <gtest/gtest.h>

#include <optional>

#include "pff/named_property_map.hpp"
#include "source/resolve_named_ids.hpp"

namespace {

using Field = std::optional<std::uint16_t> archive::NamedIds::*;

// Pairs a map key with a pointer to the NamedIds member it must fill, so the tests can loop over
// the fields.
struct Key {
  const char* key;
  Field field;
};

// Row order matters: the tests number the keys from 0x8100 by position, and the missing-key test
// has some of those ids written out.
constexpr Key kKeys[] = {
    {"PSETID_Appointment 0x820D", &archive::NamedIds::appointment_start},
    {"PSETID_Appointment 0x820E", &archive::NamedIds::appointment_end},
    {"PSETID_Appointment 0x8208", &archive::NamedIds::location},
    {"PSETID_Appointment 0x8215", &archive::NamedIds::all_day},
    {"PSETID_Appointment 0x8223", &archive::NamedIds::recurring},
    {"PSETID_Task 0x8104", &archive::NamedIds::task_start},
    {"PSETID_Task 0x8105", &archive::NamedIds::task_due},
    {"PSETID_Task 0x8102", &archive::NamedIds::percent_complete},
    {"PSETID_Task 0x811C", &archive::NamedIds::task_complete},
    {"PSETID_Address 0x8083", &archive::NamedIds::email1_address},
    {"PSETID_Address 0x8093", &archive::NamedIds::email2_address},
    {"PSETID_Address 0x80A3", &archive::NamedIds::email3_address},
    {"PSETID_Address 0x8054", &archive::NamedIds::one_off_members},
};

// Each key gets its own id, 0x8100 to 0x810C, so two swapped fields cannot pass.
TEST(ResolveNamedIds, EachFieldTakesTheIdOfItsOwnKey) {
  pff::NamedPropertyMap::Map keys;
  std::uint16_t id = 0x8100;
  for (const Key& k : kKeys) keys.emplace(id++, k.key);
  keys.emplace(0x8000, "PSETID_Task 0x8106");  // near misses resolve nothing
  keys.emplace(0x8001, "PSETID_Address 0x8084");
  const archive::NamedIds ids = archive::resolve_named_ids(pff::NamedPropertyMap(keys));
  // Restarts the numbering so that the second loop expects the ids in the order they were
  // assigned.
  id = 0x8100;
  for (const Key& k : kKeys) {
    SCOPED_TRACE(k.key);
    EXPECT_EQ(ids.*k.field, id++);
  }
}

TEST(ResolveNamedIds, AMissingKeyLeavesOnlyItsFieldAbsent) {
  pff::NamedPropertyMap::Map keys;
  std::uint16_t id = 0x8100;
  for (const Key& k : kKeys) {
    if (std::string_view(k.key) != "PSETID_Task 0x8105") keys.emplace(id, k.key);
    // Counts the skipped key too, so later rows keep their positions: task_start is row 5 and gets
    // 0x8105, the missing row would be 0x8106, and percent_complete gets 0x8107.
    ++id;
  }
  const archive::NamedIds ids = archive::resolve_named_ids(pff::NamedPropertyMap(keys));
  EXPECT_EQ(ids.task_due, std::nullopt);
  EXPECT_EQ(ids.task_start, 0x8105);
  EXPECT_EQ(ids.percent_complete, 0x8107);
}

// An empty map is valid input and equals a default NamedIds.
TEST(ResolveNamedIds, EmptyMapLeavesEveryFieldAbsent) {
  EXPECT_EQ(archive::resolve_named_ids(pff::NamedPropertyMap()), archive::NamedIds{});
}

}  // namespace
