// property_context_only_test.cpp - opening a property context for a few ids: the values kept
// are exactly those the full open gives for them, over sound and damaged contexts alike.
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "ltp_test_support.hpp"
#include "pff/property_context.hpp"

namespace {

using ltp_test::kTestNode;
using ltp_test::numbered_bytes;
using ltp_test::TestArchive;
using pst_writer::ltp::HeapImage;
using pst_writer::ltp::Placement;
using pst_writer::ltp::Property;
using pst_writer::ltp::PropertyContextWriter;
using V = pff::PropValue;
using Ids = std::vector<std::uint16_t>;

/// The sets of ids a reader may ask for, against contexts holding ids 0x1000-0x100B: none,
/// absent ones only, in-record values, heap values, subnode values, mixes, and every id.
const std::vector<Ids>& wanted_sets() {
  static const std::vector<Ids> sets = {
      {},
      {0x7777},
      {0x1000},
      {0x1001, 0x1003},
      {0x1002, 0x1007},
      {0x1004, 0x1005, 0x7777, 0x1004},
      {0x1006, 0x1008, 0x1009, 0x100A, 0x100B},
      {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008, 0x1009, 0x100A, 0x100B},
  };
  return sets;
}

/// One context of every place a value can lie in, with a repeated id and damaged values.
PropertyContextWriter mixed_context(pst_writer::ltp::PcOptions options = {}) {
  PropertyContextWriter pc(std::move(options));
  pc.add(Property::int32(0x1000, 7))
      .add(Property::unicode(0x1001, "heap text"))
      .add(Property::unicode(0x1002, "subnode text", Placement::Subnode))
      .add(Property::string8(0x1003, "eight bit"))
      .add(Property::time(0x1004, 0x01D0000000000000))
      .add(Property::binary(0x1005, numbered_bytes(9000, 5)))
      .add(Property::boolean(0x1006, true))
      .add(Property::reference(0x1007, 0x0102, 0x00004321))  // a subnode the tree lacks
      .add(Property::reference(0x1008, 0x001F, 0x000F0020))  // a heap id that is not there
      .add(Property::int64(0x1009, -3))
      .add(Property::int32(0x100A, 1))
      .add(Property::int32(0x100A, 2))  // the later record of an id wins
      .add(Property::binary(0x100B, numbered_bytes(3000, 1), Placement::Subnode));
  return pc;
}

/// `only` holds exactly the values `full` gives for `wanted`, and no other id.
void expect_wanted_values(const pff::PropertyContext& full, const pff::PropertyContext& only, const Ids& wanted) {
  std::size_t present = 0;
  for (const auto& [id, value] : full.values()) {
    if (std::find(wanted.begin(), wanted.end(), id) == wanted.end()) continue;
    ++present;
    SCOPED_TRACE(id);
    const V* kept = only.find(id);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, value);
  }
  EXPECT_EQ(only.size(), present);
}

/// Opens `node` fully and for each wanted set, and checks that the two agree: when the full
/// open fails (damage to the context's own structure), every selective open fails alike.
void expect_agreement(pff::PstFile& file, const pff::NbtEntry& node, std::span<const std::uint16_t> deferred = {}) {
  const auto full = pff::PropertyContext::open(file, node.bid_data, node.bid_sub, deferred);
  for (const Ids& wanted : wanted_sets()) {
    SCOPED_TRACE(::testing::PrintToString(wanted));
    const auto only = pff::PropertyContext::open_only(file, node.bid_data, node.bid_sub, wanted, deferred);
    if (!full) {
      EXPECT_THAT(only, HasError(full.error()));
      continue;
    }
    ASSERT_THAT(only, Succeeds());
    expect_wanted_values(*full, *only, wanted);
  }
}

TEST(PropertyContextOpenOnly, KeepsTheFullOpensValuesOfTheWantedIds) {
  struct Format {
    const char* name;
    pst_writer::ArchiveOptions options;
    Ids deferred;
  };
  const Format formats[] = {
      {"Unicode, small blocks", {.max_block_data = 4096}, {}},
      {"Unicode, permuted, subnode values deferred", {.crypt_byte = 1}, {0x1002, 0x100B, 0x1007}},
      {"4 KiB pages, cyclic", {.format = pff::PstFormat::Unicode4k, .crypt_byte = 2}, {0x1005}},
  };
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    TestArchive archive(format.options);
    const pff::NbtEntry node = archive.add(kTestNode, mixed_context({.tree = {.leaf_records = 4}}));
    ASSERT_ARCHIVE_OPENS(file, archive);
    ASSERT_THAT(pff::PropertyContext::open_node(file, node), Succeeds());
    expect_agreement(file, node, format.deferred);
  }
}

TEST(PropertyContextOpenOnly, AgreesWithTheFullOpenOverEveryDamagedHeapByte) {
  const std::size_t size = [] {
    TestArchive archive;
    return mixed_context({.tree = {.leaf_records = 4}}).write(archive.builder, archive.ids).heap.blocks[0].size();
  }();
  for (std::size_t at = 0; at < size; ++at) {
    for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x41}, std::uint8_t{0xFF}}) {
      SCOPED_TRACE(::testing::Message() << "byte " << at << " = " << int{value});
      TestArchive archive;
      const pff::NbtEntry node = archive.add(
          kTestNode, mixed_context({.tree = {.leaf_records = 4},
                                    .patch_heap = [&](HeapImage& h, const auto&) { h.blocks[0][at] = value; }}));
      ASSERT_ARCHIVE_OPENS(file, archive);
      expect_agreement(file, node);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(PropertyContextOpenOnly, ReadsTheSubnodeTreeOnlyForAWantedSubnodeValue) {
  TestArchive archive;
  PropertyContextWriter pc;
  pc.add(Property::unicode(0x3001, "in a subnode", Placement::Subnode)).add(Property::int32(0x3002, 4));
  const pff::NbtEntry node = archive.add(kTestNode, pc);
  ASSERT_ARCHIVE_OPENS(file, archive);
  constexpr pff::Bid kAbsentTree = 0x7776;
  const auto tree_error = file.read_subnode_tree(kAbsentTree);
  ASSERT_FALSE(tree_error.has_value());
  struct Case {
    const char* name;
    Ids wanted;
    std::optional<std::int64_t> value_of_3002;  // none: the open fails with the tree's error
  };
  const Case cases[] = {
      {"the subnode value wanted", {0x3001}, std::nullopt},
      {"both wanted", {0x3002, 0x3001}, std::nullopt},
      {"only the value in the record", {0x3002}, 4},
      {"an id the context lacks", {0x3003}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = pff::PropertyContext::open_only(file, node.bid_data, kAbsentTree, c.wanted, {});
    const bool wants_subnode = std::find(c.wanted.begin(), c.wanted.end(), 0x3001) != c.wanted.end();
    if (wants_subnode) {
      EXPECT_THAT(got, HasError(tree_error.error()));
      continue;
    }
    ASSERT_THAT(got, Succeeds());
    EXPECT_EQ(got->get_int(0x3002), c.value_of_3002);
    EXPECT_EQ(got->size(), c.value_of_3002 ? 1U : 0U);
  }
  // The full open reads the tree for the subnode value and fails.
  EXPECT_THAT(pff::PropertyContext::open_bids(file, node.bid_data, kAbsentTree), HasError(tree_error.error()));
}

TEST(PropertyContextOpenOnly, DamagedSubnodeValuesAreTheFullOpensValues) {
  TestArchive archive;
  constexpr pff::Bid kAbsentBlock = 0x7770;
  PropertyContextWriter pc;
  pc.add(Property::reference(0x1000, 0x0102, 0x3FF));  // the subnode exists, its data does not
  pc.add(Property::reference(0x1001, 0x0102, 0x3FF));
  pc.add(Property::reference(0x1002, 0x001F, 0x3FF));
  const pst_writer::SubnodeEntry dangling[] = {{0x3FF, kAbsentBlock, 0}};
  const pff::NbtEntry node = archive.add(kTestNode, pc, dangling);
  ASSERT_ARCHIVE_OPENS(file, archive);
  const std::uint16_t deferred[] = {0x1001};
  expect_agreement(file, node, deferred);
  const std::uint16_t wanted[] = {0x1001, 0x1002};
  const auto got = pff::PropertyContext::open_only(file, node.bid_data, node.bid_sub, wanted, deferred);
  ASSERT_THAT(got, Succeeds());
  EXPECT_TRUE(got->find(0x1001)->is<V::Unreadable>());
  EXPECT_TRUE(got->find(0x1002)->is<V::Unreadable>());
}

}  // namespace
