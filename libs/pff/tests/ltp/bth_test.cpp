// bth_test.cpp - collecting the leaf records of B-trees on heap: shapes of sound trees, damaged
// headers, and damaged index pages that point back into the tree.
#include <fmt/format.h>

#include <algorithm>

#include "ltp_test_support.hpp"
#include "pff/heap.hpp"
#include "pst_writer/ltp/bth_writer.hpp"
#include "pst_writer/ltp/heap_writer.hpp"

namespace {

using ltp_test::Bytes;
using pst_writer::append_le;
using pst_writer::ltp::BthLayout;
using pst_writer::ltp::BthShape;
using pst_writer::ltp::BthWidths;
using pst_writer::ltp::HeapImage;
using pst_writer::ltp::HeapWriter;

/// Record i: a 2-byte key i and a 2-byte entry 1000 + i.
Bytes record(std::uint16_t i) {
  Bytes out;
  append_le(out, i);
  append_le(out, static_cast<std::uint16_t>(1000 + i));
  return out;
}

std::vector<Bytes> records(std::uint16_t count) {
  std::vector<Bytes> out;
  for (std::uint16_t i = 0; i < count; ++i) out.push_back(record(i));
  return out;
}

std::vector<Bytes> collected(const pff::BthLeaves& leaves) {
  std::vector<Bytes> out;
  for (std::size_t i = 0; i < leaves.size(); ++i) out.emplace_back(leaves.record(i).begin(), leaves.record(i).end());
  return out;
}

struct Tree {
  HeapWriter writer{pff::kClientPropertyContext, {.block_capacity = 1024}};
  BthLayout layout;
};

Tree tree_of(std::uint16_t count, const BthShape& shape = {}) {
  Tree t;
  const auto all = records(count);
  t.layout = pst_writer::ltp::write_bth(t.writer, BthWidths{2, 2}, all, shape);
  return t;
}

pff::ReadResult<pff::BthLeaves> walk(const HeapWriter& writer, std::uint32_t header) {
  auto heap = pff::Heap::create(writer.build().blocks);
  if (!heap) return std::unexpected(heap.error());
  return pff::read_bth_leaves(*heap, header);
}

TEST(BthWalk, CollectsEveryRecordOfEveryShape) {
  struct Case {
    const char* name;
    std::uint16_t count;
    BthShape shape;
    std::uint8_t expected_levels;
  };
  const Case cases[] = {
      {"one leaf page", 5, {}, 0},
      {"one index level", 9, {.leaf_records = 4}, 1},
      {"three index levels", 20, {.leaf_records = 3, .index_records = 2}, 3},
      {"single-child pages stacked on the root", 6, {.leaf_records = 2, .extra_levels = 2}, 3},
      {"one record per leaf", 7, {.leaf_records = 1, .index_records = 3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t = tree_of(c.count, c.shape);
    ASSERT_EQ(t.layout.index_levels, c.expected_levels);
    auto leaves = walk(t.writer, t.layout.header);
    ASSERT_THAT(leaves, Succeeds());
    EXPECT_EQ(leaves->key_size, 2U);
    EXPECT_EQ(leaves->entry_size, 2U);
    auto got = collected(*leaves);
    std::sort(got.begin(), got.end());
    auto want = records(c.count);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);  // each record exactly once
  }
}

TEST(BthWalk, TakesTheChildrenOfAnIndexPageLastFirst) {
  Tree t = tree_of(4, {.leaf_records = 2});
  ASSERT_EQ(t.layout.levels.front().size(), 2U);
  auto leaves = walk(t.writer, t.layout.header);
  ASSERT_THAT(leaves, Succeeds());
  EXPECT_EQ(collected(*leaves), (std::vector<Bytes>{record(2), record(3), record(0), record(1)}));
}

TEST(BthWalk, EmptyTreeHasNoRecords) {
  Tree t = tree_of(0);
  ASSERT_EQ(t.layout.root, 0U);
  auto leaves = walk(t.writer, t.layout.header);
  ASSERT_THAT(leaves, Succeeds());
  EXPECT_EQ(leaves->size(), 0U);
  EXPECT_EQ(leaves->key_size, 2U);
  EXPECT_EQ(leaves->entry_size, 2U);
}

TEST(BthWalk, DropsBytesPastTheLastWholeRecordOfAPage) {
  Tree t = tree_of(4, {.leaf_records = 2});
  const std::uint32_t leaf = t.layout.levels[0][0];
  const std::uint32_t index = t.layout.levels[1][0];
  t.writer.allocation(leaf).push_back(0xEE);                                       // 4 + 4 + 1 bytes: two records
  t.writer.allocation(index).insert(t.writer.allocation(index).end(), {1, 2, 3});  // 6 + 6 + 3
  auto leaves = walk(t.writer, t.layout.header);
  ASSERT_THAT(leaves, Succeeds());
  EXPECT_EQ(collected(*leaves), (std::vector<Bytes>{record(2), record(3), record(0), record(1)}));
}

TEST(BthWalk, AcceptsAHeaderLongerThanEightBytes) {
  Tree t = tree_of(3);
  t.writer.allocation(t.layout.header).resize(12, 0xAA);
  auto leaves = walk(t.writer, t.layout.header);
  ASSERT_THAT(leaves, Succeeds());
  EXPECT_EQ(leaves->size(), 3U);
}

TEST(BthWalk, RejectsDamagedHeaders) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* error;
  };
  const Case cases[] = {
      {"seven bytes", [](Bytes& h) { h.resize(7); }, "B-tree header is 7 bytes, expected 8"},
      {"empty", [](Bytes& h) { h.clear(); }, "B-tree header is 0 bytes, expected 8"},
      {"type byte", [](Bytes& h) { h[0] = 0xB6; }, "not a B-tree on heap: type byte is 0xB6, expected 0xB5"},
      {"zero-width keys", [](Bytes& h) { h[1] = 0; }, "B-tree declares zero-width keys or entries"},
      {"zero-width entries", [](Bytes& h) { h[2] = 0; }, "B-tree declares zero-width keys or entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t = tree_of(3);
    c.damage(t.writer.allocation(t.layout.header));
    EXPECT_THAT(walk(t.writer, t.layout.header), HasError(c.error));
  }
}

TEST(BthWalk, PassesHeapFailuresOnAsTheyAre) {
  Tree t = tree_of(4, {.leaf_records = 2});
  EXPECT_THAT(walk(t.writer, 0x00050020), HasError("heap id 0x00050020 wants block 5, node has 1"));
  // A child that is no heap id ends the whole walk.
  Bytes& index = t.writer.allocation(t.layout.root);
  pst_writer::put_le(std::span<std::uint8_t>(index), 2, std::uint32_t{0x41});
  EXPECT_THAT(walk(t.writer, t.layout.header), HasError("0x00000041 is a subnode id, not a heap id"));
}

TEST(BthWalk, SkipsChildrenWithHeapIdZero) {
  Tree t = tree_of(4, {.leaf_records = 2});
  Bytes& index = t.writer.allocation(t.layout.root);
  pst_writer::put_le(std::span<std::uint8_t>(index), 2, std::uint32_t{0});
  auto leaves = walk(t.writer, t.layout.header);
  ASSERT_THAT(leaves, Succeeds());
  EXPECT_EQ(collected(*leaves), (std::vector<Bytes>{record(2), record(3)}));
}

// Damaged indexes that name pages again must end with an error, never multiply the work.
TEST(BthWalk, RefusesToReachAPageTwice) {
  {
    SCOPED_TRACE("two index entries name the same leaf");
    Tree t = tree_of(4, {.leaf_records = 2});
    const std::uint32_t first_leaf = t.layout.levels[0][0];
    Bytes& index = t.writer.allocation(t.layout.root);
    pst_writer::put_le(std::span<std::uint8_t>(index), 6 + 2, first_leaf);
    EXPECT_THAT(walk(t.writer, t.layout.header),
                HasError(fmt::format("B-tree on heap reaches page 0x{:08X} twice", first_leaf)));
  }
  {
    SCOPED_TRACE("a root that names itself, 255 levels deep");
    Tree t = tree_of(4, {.leaf_records = 2});
    Bytes& index = t.writer.allocation(t.layout.root);
    pst_writer::put_le(std::span<std::uint8_t>(index), 2, t.layout.root);
    pst_writer::put_le(std::span<std::uint8_t>(index), 6 + 2, t.layout.root);
    t.writer.allocation(t.layout.header)[3] = 255;
    EXPECT_THAT(walk(t.writer, t.layout.header),
                HasError(fmt::format("B-tree on heap reaches page 0x{:08X} twice", t.layout.root)));
  }
}

TEST(BthWalk, ReadsIndexPagesThatLieAboutTheirLevelAsLeaves) {
  // bIdxLevels 0 over an index page: its (key, hid) pairs come back as leaf records.
  Tree t = tree_of(4, {.leaf_records = 2});
  t.writer.allocation(t.layout.header)[3] = 0;
  auto leaves = walk(t.writer, t.layout.header);
  ASSERT_THAT(leaves, Succeeds());
  EXPECT_EQ(leaves->size(), 3U);  // 12 bytes of index entries as 4-byte records
}

}  // namespace
