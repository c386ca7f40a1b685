// subnode_tree_test.cpp - read_subnode_tree over SLBLOCKs and SIBLOCKs: sound trees, loops,
// blocks of the wrong kind and counts that do not fit.
#include <fmt/format.h>

#include <vector>

#include "ndb_test_support.hpp"

namespace {

using ndb_test::Bytes;
using ndb_test::numbered_bytes;
using pst_writer::FileImage;
using pst_writer::SubnodeChild;
using pst_writer::SubnodeEntry;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Entry i gets node id 0x20 * (i + 1) + 0x1F, so the ids are distinct: 0x3F, 0x5F, 0x7F and so on.
// That lets expect_map_of compare the map's size with the list's. Even entries have no subnode
// block (0) and odd ones do, so both forms occur from two entries up: entries(2) ends with {0x5F,
// 0x1004, 0x2006}.
std::vector<SubnodeEntry> entries(std::uint32_t count) {
  std::vector<SubnodeEntry> out;
  for (std::uint32_t i = 0; i < count; ++i)
    out.push_back({0x20 * (i + 1) + 0x1F, 0x1000 + 4 * i, i % 2 == 0 ? 0 : 0x2002 + 4 * i});
  return out;
}

// Equal sizes plus every expected id being found rule out extra ids, but only while `expected`
// holds no id twice. A failed ASSERT leaves just this helper; the calling test runs on.
void expect_map_of(const pff::SubnodeMap& map, const std::vector<SubnodeEntry>& expected) {
  ASSERT_EQ(map.size(), expected.size());
  for (const SubnodeEntry& entry : expected) {
    SCOPED_TRACE(entry.nid);
    ASSERT_TRUE(map.contains(entry.nid));
    EXPECT_EQ(map.at(entry.nid), (pff::SubnodeRef{entry.bid_data, entry.bid_sub}));
  }
}

TEST(SubnodeTree, SoundTrees) {
  // A fanout of 0 sets no small limit: it serves both the single block and the full ones. With 5
  // entries and a fanout of 2 the leaves hold 2, 2 and 1 entries. 1000 entries of 24 bytes take
  // 24,000 bytes, more than one 8 KB block of the Unicode format can hold.
  struct Case {
    const char* name;
    std::uint32_t count;
    std::size_t fanout;  // entries per SLBLOCK
  };
  for (const Case c : {Case{"one SLBLOCK", 3, 0}, Case{"SIBLOCK over three SLBLOCKs", 5, 2},
                       Case{"SIBLOCK over full SLBLOCKs", 1000, 0}}) {
    for (const auto format : {pff::PstFormat::Unicode, pff::PstFormat::Unicode4k}) {
      SCOPED_TRACE(fmt::format("{}, {}", c.name, pff::format_label(format)));
      pst_writer::ArchiveBuilder builder({.format = format, .crypt_byte = 2, .subnode_leaf_fanout = c.fanout});
      const auto list = entries(c.count);
      const pff::Bid top = builder.add_subnode_tree(list);
      const FileImage image = builder.build();
      ASSERT_OPENS(file, image);
      auto map = file.read_subnode_tree(top);
      ASSERT_TRUE(map.has_value()) << map.error();
      expect_map_of(*map, list);
      EXPECT_THAT(file.problems().texts(), IsEmpty());
    }
  }
}

TEST(SubnodeTree, NodeIdsReadAsThirtyTwoBitsAndLaterEntriesWin) {
  pst_writer::ArchiveBuilder builder;
  // The first entry starts after the 8-byte header, so index 8 + 4 is byte 4 of its node id field.
  // Were all eight bytes the key, the first entry would no longer share 0x3F with the third and
  // the map would hold three ids instead of two.
  Bytes slblock =
      pst_writer::make_slblock(std::vector<SubnodeEntry>{{0x3F, 0x100, 0}, {0x5F, 0x104, 0}, {0x3F, 0x108, 0x10A}});
  // Bytes 4 to 7 of an entry are not part of the node id.
  slblock[8 + 4] = 0xFF;
  const pff::Bid top = builder.add_internal_block(slblock);
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  auto map = file.read_subnode_tree(top);
  ASSERT_TRUE(map.has_value()) << map.error();
  EXPECT_THAT(*map,
              UnorderedElementsAre(Pair(0x3Fu, pff::SubnodeRef{0x108, 0x10A}), Pair(0x5Fu, pff::SubnodeRef{0x104, 0})));
}

TEST(SubnodeTree, SiblockListingItself) {
  pst_writer::ArchiveBuilder builder;
  const auto list = entries(2);
  const pff::Bid leaf = builder.add_internal_block(pst_writer::make_slblock(list));
  // The id has to be known before the block is built, because the block's own content names it;
  // add_block_as then stores the block under that id.
  const pff::Bid self = builder.bids().next_internal();
  builder.add_block_as(self, pst_writer::make_siblock(std::vector<SubnodeChild>{{0, leaf}, {0, self}}));
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  auto map = file.read_subnode_tree(self);
  ASSERT_TRUE(map.has_value()) << map.error();
  // The loop costs no entries: the back reference is skipped and reported as a problem, while the
  // read still succeeds with everything from the leaf.
  expect_map_of(*map, list);
  EXPECT_THAT(file.problems().texts(),
              ElementsAre(fmt::format("subnode tree loops back to block {} \u2014 stopped", self)));
}

// The leaf is listed by the top block and again by the inner one, so whichever reference is
// followed second is reported, though no block contains itself. If bit 0 counted as part of the
// id, the two would look like different blocks and no problem would appear.
TEST(SubnodeTree, BlockReachedTwiceIsReadOnce) {
  pst_writer::ArchiveBuilder builder;
  const auto list = entries(3);
  const pff::Bid leaf = builder.add_internal_block(pst_writer::make_slblock(list));
  const pff::Bid inner = builder.add_internal_block(pst_writer::make_siblock(std::vector<SubnodeChild>{{0, leaf}}));
  // The second reference has bit 0 set: still the same block.
  const pff::Bid top =
      builder.add_internal_block(pst_writer::make_siblock(std::vector<SubnodeChild>{{0, leaf | 1}, {0, inner}}));
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  auto map = file.read_subnode_tree(top);
  ASSERT_TRUE(map.has_value()) << map.error();
  expect_map_of(*map, list);
  ASSERT_EQ(file.problems().texts().size(), 1u);
  EXPECT_THAT(file.problems().texts()[0], ::testing::StartsWith("subnode tree loops back to block "));
}

// Each SIBLOCK has one child, so 20,000 levels lie above the only SLBLOCK. A walk with one call
// per level could run out of stack, and one with a lower depth limit would miss the single entry
// at the bottom.
TEST(SubnodeTree, DeepSiblockChainIsWalkedWithoutRecursion) {
  pst_writer::ArchiveBuilder builder;
  const auto list = entries(1);
  pff::Bid below = builder.add_internal_block(pst_writer::make_slblock(list));
  for (int i = 0; i < 20000; ++i) {
    below = builder.add_internal_block(pst_writer::make_siblock(std::vector<SubnodeChild>{{0, below}}));
  }
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  auto map = file.read_subnode_tree(below);
  ASSERT_TRUE(map.has_value()) << map.error();
  expect_map_of(*map, list);
}

TEST(SubnodeTree, NotASubnodeBlock) {
  pst_writer::ArchiveBuilder builder;
  const pff::Bid data = builder.add_block(numbered_bytes(30));
  const pff::Bid xblock = builder.add_internal_block(pst_writer::make_data_tree_block(1, std::vector{data}, 30));
  const pff::Bid empty = builder.add_internal_block({});
  // The type byte is right, but the block is one byte short of a header, so the error text names
  // 0x02 as both found and expected.
  const pff::Bid seven = builder.add_internal_block(Bytes{0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  const pff::Bid parent = builder.add_internal_block(pst_writer::make_siblock(std::vector<SubnodeChild>{{0, xblock}}));
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  const auto text = [](pff::Bid bid, int type) {
    return fmt::format("block {} is not a subnode block: type byte is 0x{:02X}, expected 0x02", bid, type);
  };
  EXPECT_THAT(file.read_subnode_tree(xblock), HasError(text(xblock, 0x01)));
  // The error names the child that was refused, not the SIBLOCK whose id was passed in.
  EXPECT_THAT(file.read_subnode_tree(parent), HasError(text(xblock, 0x01))) << "an SIBLOCK child pointing at an XBLOCK";
  EXPECT_THAT(file.read_subnode_tree(data), HasError(text(data, 0x00)));
  // An empty block has no type byte to show; the message gives 0x00 for it.
  EXPECT_THAT(file.read_subnode_tree(empty), HasError(text(empty, 0x00)));
  EXPECT_THAT(file.read_subnode_tree(seven), HasError(text(seven, 0x02))) << "shorter than the 8-byte header";
  EXPECT_THAT(file.read_subnode_tree(0x9000), HasError("block 36864 is not in the block index"));
}

// The blocks are built sound and only their entry count is changed, so each case turns on count
// times entry size against the block's real size. An SLBLOCK of two entries has 8 + 2 * 24 = 56
// bytes, and a count of 3 would need 80.
TEST(SubnodeTree, EntriesThatDoNotFit) {
  struct Case {
    const char* name;
    bool siblock;
    std::uint16_t count;
    bool fits;
  };
  for (const Case c : {Case{"SLBLOCK at its size", false, 2, true}, Case{"SLBLOCK one more", false, 3, false},
                       Case{"SLBLOCK 65535", false, 0xFFFF, false}, Case{"SIBLOCK at its size", true, 1, true},
                       Case{"SIBLOCK one more", true, 2, false}}) {
    SCOPED_TRACE(c.name);
    pst_writer::ArchiveBuilder builder;
    const auto list = entries(2);
    const pff::Bid leaf = builder.add_internal_block(pst_writer::make_slblock(list));
    const pff::Bid top =
        c.siblock ? builder.add_internal_block(pst_writer::make_siblock(std::vector<SubnodeChild>{{0, leaf}})) : leaf;
    FileImage image = builder.build();
    // The count is the 16-bit field at byte 2 of the block. The checksum is refreshed after the
    // patch, so that the count is the only thing wrong with the block.
    image.patch_u16(image.layout().block(top).ib + 2, c.count);
    image.refresh_block_checksum(top);
    ASSERT_OPENS(file, image);
    auto map = file.read_subnode_tree(top);
    if (c.fits) {
      EXPECT_TRUE(map.has_value());
      continue;
    }
    const std::size_t size = c.siblock ? 8 + 16 : 8 + 2 * 24;
    EXPECT_THAT(map, HasError(fmt::format("subnode block {} claims {} entries of {} bytes, which do not fit in {}", top,
                                          c.count, c.siblock ? 16 : 24, size)));
  }
}

// Unlike a loop, a child that cannot be found fails the whole read: the two entries of the sound
// leaf listed before it are not returned as a partial map. 0x8002 is 32770 in the message.
TEST(SubnodeTree, ChildErrorEndsTheRead) {
  pst_writer::ArchiveBuilder builder;
  const pff::Bid leaf = builder.add_internal_block(pst_writer::make_slblock(entries(2)));
  const pff::Bid top =
      builder.add_internal_block(pst_writer::make_siblock(std::vector<SubnodeChild>{{0, leaf}, {0, pff::Bid{0x8002}}}));
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  EXPECT_THAT(file.read_subnode_tree(top), HasError("block 32770 is not in the block index"));
}

}  // namespace
