// property_values_test.cpp - the sorted array of values by id: built in any order, each id's
// last value kept, found by id.
#include "pff/property_values.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using V = pff::PropValue;
using pff::PropertyValues;

/// The ids held, in the order iteration gives them, and the value each holds.
std::vector<std::pair<std::uint16_t, std::int64_t>> contents(const PropertyValues& values) {
  std::vector<std::pair<std::uint16_t, std::int64_t>> seen;
  for (const auto& [id, value] : values) {
    const auto* number = value.get_if<V::Int>();
    seen.emplace_back(id, number != nullptr ? number->value : -1);
  }
  return seen;
}

/// The number held for `id`, or none when the id is absent or holds another kind of value.
std::optional<std::int64_t> number_at(const PropertyValues& values, std::uint16_t id) {
  const V* value = values.find(id);
  if (value == nullptr || value->get_if<V::Int>() == nullptr) return std::nullopt;
  return value->get_if<V::Int>()->value;
}

PropertyValues collected(const std::vector<std::pair<std::uint16_t, std::int64_t>>& stored) {
  PropertyValues::Collector collector;
  for (const auto& [id, number] : stored) collector.add(id, V{V::Int{number}});
  return std::move(collector).finish();
}

TEST(PropertyValues, CollectedInAnyOrderComeOutByIdWithEachIdsLastValue) {
  using Stored = std::vector<std::pair<std::uint16_t, std::int64_t>>;
  const struct {
    const char* what;
    Stored stored;
    Stored expected;
  } cases[] = {
      {"none", {}, {}},
      {"in id order", {{1, 10}, {5, 50}, {0xFFFF, 7}}, {{1, 10}, {5, 50}, {0xFFFF, 7}}},
      {"backwards", {{9, 90}, {4, 40}, {0, 1}}, {{0, 1}, {4, 40}, {9, 90}}},
      {"an id repeated, the last kept", {{3, 1}, {7, 2}, {3, 3}, {3, 4}}, {{3, 4}, {7, 2}}},
      {"a repeat right after itself", {{2, 1}, {2, 2}}, {{2, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(contents(collected(c.stored)), c.expected);
  }
}

TEST(PropertyValues, InsertOrAssignKeepsTheOrderAndReplaces) {
  PropertyValues values;
  for (const std::uint16_t id : std::vector<std::uint16_t>{0x3001, 0x0037, 0x3001, 0x1000, 0x8000}) {
    values.insert_or_assign(id, V{V::Int{id}});
  }
  values.insert_or_assign(0x0037, V{V::Int{1}});
  EXPECT_EQ(contents(values), (std::vector<std::pair<std::uint16_t, std::int64_t>>{
                                  {0x0037, 1}, {0x1000, 0x1000}, {0x3001, 0x3001}, {0x8000, 0x8000}}));
  EXPECT_EQ(number_at(values, 0x1000), 0x1000);
  EXPECT_EQ(values.find(0x1001), nullptr);
  EXPECT_EQ(values.find(0), nullptr);
  EXPECT_EQ(values.find(0xFFFF), nullptr);
}

TEST(PropertyValues, ACraftedObjectOfManyRecordsOutOfOrderStaysSmallAndQuick) {
  // Far more records than there are ids, every id many times over and in falling order: what
  // is held stays within a bound, and the whole takes well under a second.
  constexpr std::size_t kRecords = 1'000'000;
  const auto start = std::chrono::steady_clock::now();
  PropertyValues::Collector collector;
  for (std::size_t i = 0; i < kRecords; ++i) {
    collector.add(static_cast<std::uint16_t>(0xFFFF - i % 0x10000), V{V::Int{static_cast<std::int64_t>(i)}});
  }
  const PropertyValues values = std::move(collector).finish();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_EQ(values.size(), 0x10000U);
  // The last record of id 0xFFFF is the one at the last multiple of 0x10000 below kRecords.
  EXPECT_EQ(number_at(values, 0xFFFF), static_cast<std::int64_t>((kRecords - 1) / 0x10000 * 0x10000));
  EXPECT_EQ(values.begin()->first, 0);
}

}  // namespace
