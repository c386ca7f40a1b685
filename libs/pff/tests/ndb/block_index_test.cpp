// block_index_test.cpp - the block index answers as a map from block id (bit 0 aside) to the
// last entry of that id in tree order would: for trees in and out of order, with repeated ids,
// and with offsets too large for the slot's 48 bits. Its storage, the chunked array, holds
// what was pushed, in order, on both sides of the move from its small vector into chunks and
// across chunk boundaries, and after a truncation takes more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ndb/block_index.hpp"
#include "ndb/chunked_array.hpp"

namespace {

using pff::BbtEntry;
using pff::Bid;
using pff::detail::BlockIndex;
using pff::detail::ChunkedArray;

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

TEST(BlockIndex, LargeTreesAnswerAsAMapAcrossItsChunks) {
  // Enough entries to leave the first small array and fill more than one mapped chunk.
  std::mt19937_64 random(20261217);
  for (const bool in_order : {true, false}) {
    TreeEntries c{in_order ? "large, in order" : "large, out of order", {}};
    for (Bid bid = 4; c.entries.size() < 300'000; bid += 4) {
      c.entries.push_back({bid, random() % 100000, static_cast<std::uint16_t>(random()), 1});
      if (random() % 50 == 0) c.entries.push_back({bid | 1, random() % 100000, 7, 1});  // repeated id
    }
    if (!in_order) std::shuffle(c.entries.begin(), c.entries.end(), random);
    expect_answers_as_a_map(c);
  }
}

TEST(BlockIndex, EveryIdPresentOrAbsentAnswersAsAMapWhateverTheCount) {
  // Counts at and around the runs the search narrows to first, and past the small array; ids
  // 8 apart, so that each gap holds ids that are absent, asked for one by one below the first,
  // between every two and past the last.
  for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{31}, std::size_t{32}, std::size_t{33},
                                  std::size_t{64}, std::size_t{65}, std::size_t{1000}, std::size_t{4097}}) {
    SCOPED_TRACE(count);
    BlockIndex index;
    std::map<Bid, std::uint64_t> expected;
    for (std::size_t i = 0; i < count; ++i) {
      const Bid bid = 8 + 8 * static_cast<Bid>(i);
      index.add(BbtEntry{bid, 1000 + i, static_cast<std::uint16_t>(i), 1});
      expected[bid] = 1000 + i;
    }
    index.finish();
    for (Bid asked = 0; asked <= 8 * count + 16; ++asked) {
      const auto found = index.find(asked);
      const auto want = expected.find(pff::bid_key(asked));
      if (want == expected.end()) {
        ASSERT_FALSE(found) << asked;
      } else {
        ASSERT_TRUE(found) << asked;
        ASSERT_EQ(found->ib, want->second) << asked;
      }
    }
  }
}

TEST(BlockIndex, EntriesAddedAfterFinishAreFoundToo) {
  BlockIndex index;
  for (Bid bid = 4; bid < 4 * 200; bid += 4) index.add(BbtEntry{bid, bid * 10, 1, 1});
  index.finish();
  index.add(BbtEntry{4 * 300, 77, 2, 1});
  const auto found = index.find(4 * 300);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ib, 77U);
  EXPECT_EQ(index.find(4 * 100)->ib, 4000U);
}

struct Value {
  std::uint64_t a;
  std::uint64_t b;
};
using Array = ChunkedArray<Value>;

Value value_at(std::size_t i) { return {i * 3 + 1, ~i}; }

void expect_holds(const Array& array, std::size_t count, const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(array.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(array[i].a, value_at(i).a) << i;
    ASSERT_EQ(array[i].b, value_at(i).b) << i;
  }
  std::vector<Value> out{value_at(99)};
  array.append_to(out);
  ASSERT_EQ(out.size(), count + 1);
  EXPECT_EQ(out[0].a, value_at(99).a) << "append_to keeps what was there";
  for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(out[i + 1].a, value_at(i).a) << i;
}

TEST(ChunkedArray, HoldsWhatWasPushedOnEitherSideOfEachBoundary) {
  constexpr std::size_t kSmall = Array::kSmallValues;
  constexpr std::size_t kChunk = Array::kChunkValues;
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{256}, std::size_t{257}, kSmall,
                                  kSmall + 1, kChunk, kChunk + 1, 2 * kChunk + 5}) {
    Array array;
    for (std::size_t i = 0; i < count; ++i) array.push_back(value_at(i));
    expect_holds(array, count, "pushed " + std::to_string(count));
  }
}

TEST(ChunkedArray, TruncatedKeepsItsFirstValuesAndTakesMore) {
  constexpr std::size_t kSmall = Array::kSmallValues;
  constexpr std::size_t kChunk = Array::kChunkValues;
  struct Case {
    std::size_t pushed;
    std::size_t kept;
  };
  for (const Case c : {Case{10, 4}, Case{10, 0}, Case{10, 20}, Case{kSmall + 10, 5}, Case{kChunk + 10, kChunk},
                       Case{2 * kChunk + 10, kChunk - 1}, Case{2 * kChunk + 10, 0}}) {
    const std::string name = std::to_string(c.pushed) + " cut to " + std::to_string(c.kept);
    Array array;
    for (std::size_t i = 0; i < c.pushed; ++i) array.push_back(value_at(i));
    array.truncate(c.kept);
    const std::size_t kept = std::min(c.pushed, c.kept);
    expect_holds(array, kept, name);
    for (std::size_t i = kept; i < kept + kChunk + 3; ++i) array.push_back(value_at(i));
    expect_holds(array, kept + kChunk + 3, name + ", then more");
  }
}

}  // namespace
