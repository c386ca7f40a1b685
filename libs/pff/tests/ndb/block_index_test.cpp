// block_index_test.cpp - the block index answers as a map from block id (bit 0 aside) to the
// last entry of that id in tree order would: for trees in and out of order, with repeated ids,
// and with offsets too large for the slot's 48 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ndb/block_index.hpp"

namespace {

using pff::BbtEntry;
using pff::Bid;
using pff::detail::BlockIndex;

constexpr std::uint64_t kPast48Bits = std::uint64_t{1} << 48;

struct TreeEntries {
  std::string name;
  std::vector<BbtEntry> entries;  // in tree order
};

/// What a map filled in tree order, later entries replacing earlier ones, holds.
std::map<Bid, BbtEntry> last_entry_by_id(const std::vector<BbtEntry>& entries) {
  std::map<Bid, BbtEntry> map;
  for (const BbtEntry& entry : entries) map.insert_or_assign(pff::bid_key(entry.bid), entry);
  return map;
}

void expect_answers_as_a_map(const TreeEntries& c) {
  SCOPED_TRACE(c.name);
  BlockIndex index;
  for (const BbtEntry& entry : c.entries) index.add(entry);
  index.finish();
  const auto expected = last_entry_by_id(c.entries);
  EXPECT_EQ(index.size(), expected.size());
  for (const auto& [key, entry] : expected) {
    for (const Bid asked : {key, key | 1}) {
      const auto found = index.find(asked);
      ASSERT_TRUE(found) << asked;
      EXPECT_EQ(found->ib, entry.ib) << asked;
      EXPECT_EQ(found->cb, entry.cb) << asked;
    }
  }
  for (const BbtEntry& entry : c.entries) {
    const Bid absent = pff::bid_key(entry.bid) + 2;
    if (!expected.contains(absent)) {
      EXPECT_FALSE(index.find(absent)) << absent;
    }
  }
}

TEST(BlockIndex, AnswersAsTheLastEntryOfEachIdInTreeOrder) {
  const std::vector<TreeEntries> cases{
      {"empty", {}},
      {"in order", {{4, 512, 10, 1}, {8, 640, 20, 1}, {12, 768, 30, 2}}},
      {"out of order", {{12, 768, 30, 2}, {4, 512, 10, 1}, {8, 640, 20, 1}}},
      {"bit 0 set", {{5, 512, 10, 1}, {9, 640, 20, 1}}},
      {"repeated, later wins", {{4, 512, 10, 1}, {4, 900, 11, 1}, {8, 640, 20, 1}}},
      {"repeated out of order", {{8, 640, 20, 1}, {4, 512, 10, 1}, {8, 100, 21, 1}, {5, 300, 12, 1}}},
      {"offset at and past 48 bits",
       {{4, kPast48Bits - 1, 10, 1}, {8, kPast48Bits, 20, 1}, {12, ~std::uint64_t{0}, 65535, 1}}},
      {"far then near", {{4, kPast48Bits + 64, 10, 1}, {4, 64, 11, 1}}},
      {"near then far", {{4, 64, 10, 1}, {8, 0, 0, 0}, {4, kPast48Bits + 64, 11, 1}}},
      {"far repeated out of order",
       {{8, kPast48Bits + 1, 1, 1}, {4, kPast48Bits + 2, 2, 1}, {8, kPast48Bits + 3, 3, 1}}},
      {"largest ids", {{~Bid{0} - 1, 64, 1, 1}, {~Bid{0}, 128, 2, 1}}},
  };
  for (const TreeEntries& c : cases) expect_answers_as_a_map(c);
}

TEST(BlockIndex, RandomTreesAnswerAsAMap) {
  std::mt19937_64 random(20261216);
  for (int round = 0; round < 50; ++round) {
    TreeEntries c{"round " + std::to_string(round), {}};
    const int count = 1 + static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) {
      const Bid bid = (random() % 300) * 2 + (random() % 2);
      const std::uint64_t ib = random() % 8 == 0 ? kPast48Bits + random() % 1000 : random() % 100000;
      c.entries.push_back({bid, ib, static_cast<std::uint16_t>(random()), 1});
    }
    // Half the rounds come as a sound tree gives them: in id order.
    if (round % 2 == 0) {
      std::stable_sort(c.entries.begin(), c.entries.end(),
                       [](const BbtEntry& a, const BbtEntry& b) { return pff::bid_key(a.bid) < pff::bid_key(b.bid); });
    }
    expect_answers_as_a_map(c);
  }
}

}  // namespace
