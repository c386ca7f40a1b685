// node_scan_test.cpp - how scan_nodes files node B-tree entries by node id and type.
#include <fmt/format.h>

#include "ndb_test_support.hpp"

namespace {

using pst_writer::make_nid;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(NodeScan, FilesEveryKindAndIgnoresTheRest) {
  // Small leaves, so that the entries are spread over a tree of several levels.
  pst_writer::ArchiveBuilder builder({.node_tree = {.leaf_entries = 3, .intermediate_entries = 2}});
  const auto node = [&](pff::Nid nid, pff::Bid data, pff::Nid parent = 0x122) {
    const pff::NbtEntry entry{nid, data, data + 0x1000, parent};
    builder.add_node(entry);
    return entry;
  };
  const pff::NbtEntry store = node(0x21, 0x4);
  const pff::NbtEntry name_map = node(0x61, 0x8);
  const pff::NbtEntry root = node(0x122, 0xC);
  const pff::NbtEntry folder = node(make_nid(0x02, 0x400), 0x10);
  const pff::NbtEntry item1 = node(make_nid(0x04, 0x10000), 0x14, folder.nid);
  const pff::NbtEntry item2 = node(make_nid(0x04, 0x10001), 0x18, folder.nid);
  node(make_nid(0x08, 0x10002), 0x1C, folder.nid);
  node(make_nid(0x08, 0x10003), 0x20, folder.nid);
  node(make_nid(0x08, 0x10004), 0x24, folder.nid);
  const pff::NbtEntry root_contents = node(0x12E, 0x28);
  const pff::NbtEntry folder_contents = node(make_nid(0x0E, 0x400), 0x2C);
  // Kinds the scan does not keep: internal (0x01) other than the two well-known ids, search
  // folders (0x03), hierarchy tables (0x0D), associated contents tables (0x10), attachments (0x05).
  node(0x41, 0x30);
  node(make_nid(0x03, 0x500), 0x34);
  node(make_nid(0x0D, 0x400), 0x38);
  node(make_nid(0x10, 0x400), 0x3C);
  node(make_nid(0x05, 0x600), 0x40);
  const pst_writer::FileImage image = builder.build();
  ASSERT_GE(image.layout().node_tree.levels.size(), 3u);

  ASSERT_OPENS(file, image);
  pff::NodeScan scan;
  EXPECT_TRUE(file.scan_nodes(scan).has_value());
  EXPECT_THAT(file.problems().texts(), IsEmpty());
  EXPECT_THAT(scan.folders, ElementsAre(root, folder));
  EXPECT_THAT(scan.items, ElementsAre(item1, item2));
  EXPECT_EQ(scan.associated_count, 3u);
  ASSERT_EQ(scan.contents_tables.size(), 2u);
  EXPECT_EQ(scan.contents_tables.at(0x120), root_contents) << "keyed by the folder's id with its type bits cleared";
  EXPECT_EQ(scan.contents_tables.at(make_nid(0, 0x400)), folder_contents);
  EXPECT_THAT(scan.name_to_id_map, ElementsAre(name_map));
  ASSERT_TRUE(scan.message_store.has_value());
  EXPECT_EQ(*scan.message_store, store);
}

TEST(NodeScan, RepeatedIdsLaterEntryWins) {
  pst_writer::ArchiveBuilder builder({.node_tree = {.leaf_entries = 2, .intermediate_entries = 2}});
  // Entries with equal ids stay in the order they were added, across leaf pages.
  builder.add_node({.nid = 0x21, .bid_data = 0x4});
  builder.add_node({.nid = 0x21, .bid_data = 0x8});
  builder.add_node({.nid = 0x61, .bid_data = 0xC});
  builder.add_node({.nid = 0x61, .bid_data = 0x10});
  builder.add_node({.nid = 0x12E, .bid_data = 0x14});
  builder.add_node({.nid = 0x12E, .bid_data = 0x18});
  builder.add_node({.nid = 0x12E, .bid_data = 0x1C});
  const pst_writer::FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  pff::NodeScan scan;
  EXPECT_TRUE(file.scan_nodes(scan).has_value());
  ASSERT_TRUE(scan.message_store.has_value());
  EXPECT_EQ(scan.message_store->bid_data, 0x8u);
  ASSERT_EQ(scan.name_to_id_map.size(), 2u) << "every 0x61 entry is listed";
  EXPECT_EQ(scan.name_to_id_map[0].bid_data, 0xCu);
  EXPECT_EQ(scan.name_to_id_map[1].bid_data, 0x10u);
  ASSERT_EQ(scan.contents_tables.size(), 1u);
  EXPECT_EQ(scan.contents_tables.at(0x120).bid_data, 0x1Cu);
}

TEST(NodeScan, TypeBitsDecideBeforeTheWellKnownIds) {
  // 0x22 and 0x62 are folders (type 0x02), not the store or the map, although they differ from
  // 0x21 and 0x61 only in their type bits.
  pst_writer::ArchiveBuilder builder;
  builder.add_node({.nid = 0x22});
  builder.add_node({.nid = 0x64});
  builder.add_node({.nid = 0x68});
  const pst_writer::FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  pff::NodeScan scan;
  EXPECT_TRUE(file.scan_nodes(scan).has_value());
  EXPECT_EQ(scan.folders.size(), 1u);
  EXPECT_EQ(scan.items.size(), 1u);
  EXPECT_EQ(scan.associated_count, 1u);
  EXPECT_FALSE(scan.message_store.has_value());
  EXPECT_TRUE(scan.name_to_id_map.empty());
}

TEST(NodeScan, EmptyTree) {
  const pst_writer::FileImage image = pst_writer::ArchiveBuilder().build();
  ASSERT_OPENS(file, image);
  pff::NodeScan scan;
  EXPECT_TRUE(file.scan_nodes(scan).has_value());
  EXPECT_TRUE(scan.folders.empty());
  EXPECT_FALSE(scan.message_store.has_value());
  EXPECT_THAT(file.problems().texts(), IsEmpty());
  EXPECT_EQ(file.block_index_size().value(), 0u);
  EXPECT_THAT(file.read_block(0x100), HasError("block 256 is not in the block index"));
}

}  // namespace
