// sample_file_test.cpp - the real sample archive, made by the mail client: it opens without a
// problem, its nodes are classified as the format says a message store must hold them, and
// every node's data and subnode tree reads. The counts were checked once and are pinned here.
#include <fmt/format.h>

#include "fixtures.hpp"
#include "ndb_test_support.hpp"

namespace {

using ::testing::IsEmpty;

// What the sample holds, checked by hand: the root folder 0x122 and four folders below it (one
// of them nested), seven messages all in folder 0x8022, no associated messages, a contents table
// for each folder plus the contents table template 0x60E, the message store 0x21 and the
// name-to-id map 0x61.
constexpr std::size_t kFolders = 5;
constexpr std::size_t kItems = 7;
constexpr std::uint64_t kAssociated = 0;
constexpr std::size_t kContentsTables = 6;
constexpr std::size_t kBlocks = 118;

TEST(SampleFile, OpensAndClassifiesItsNodes) {
  QUILLMERE_REQUIRE_SAMPLE(path, "sample-large.pst");
  auto opened = pff::PstFile::open(path);
  ASSERT_TRUE(opened.has_value()) << opened.error().to_string();
  pff::PstFile& file = *opened;
  EXPECT_EQ(file.format(), pff::PstFormat::Unicode);
  EXPECT_EQ(file.version(), 23);
  EXPECT_EQ(file.crypt_method(), pff::CryptMethod::Permute);
  EXPECT_FALSE(file.is_ost());
  EXPECT_EQ(file.file_size(), 2302976u);

  pff::NodeScan scan;
  EXPECT_TRUE(file.scan_nodes(scan).has_value());
  EXPECT_EQ(scan.folders.size(), kFolders);
  EXPECT_EQ(scan.items.size(), kItems);
  EXPECT_EQ(scan.associated_count, kAssociated);
  EXPECT_EQ(scan.contents_tables.size(), kContentsTables);
  ASSERT_TRUE(scan.message_store.has_value());
  EXPECT_EQ(scan.message_store->nid, 0x21u);
  ASSERT_EQ(scan.name_to_id_map.size(), 1u);
  // The root folder, and a contents table for every folder.
  EXPECT_TRUE(std::ranges::any_of(scan.folders, [](const pff::NbtEntry& folder) { return folder.nid == 0x122; }));
  for (const auto& folder : scan.folders) {
    SCOPED_TRACE(folder.nid);
    EXPECT_TRUE(scan.contents_tables.contains(folder.nid & ~pff::Nid{0x1F}));
  }
  ASSERT_TRUE(scan.contents_tables.contains(0x600));
  EXPECT_EQ(scan.contents_tables.at(0x600).nid, 0x60Eu);
  // Every item's parent is a folder of the scan.
  for (const auto& item : scan.items) {
    SCOPED_TRACE(item.nid);
    EXPECT_TRUE(std::ranges::any_of(scan.folders, [&](const pff::NbtEntry& f) { return f.nid == item.nid_parent; }));
  }
  EXPECT_EQ(file.block_index_size().value(), kBlocks);
  EXPECT_THAT(file.problems().texts(), IsEmpty());
}

TEST(SampleFile, EveryNodeAndSubnodeReads) {
  QUILLMERE_REQUIRE_SAMPLE(path, "sample-large.pst");
  auto opened = pff::PstFile::open(path);
  ASSERT_TRUE(opened.has_value()) << opened.error().to_string();
  pff::PstFile& file = *opened;
  pff::NodeScan scan;
  EXPECT_TRUE(file.scan_nodes(scan).has_value());
  std::vector<pff::NbtEntry> nodes = scan.folders;
  nodes.insert(nodes.end(), scan.items.begin(), scan.items.end());
  for (const auto& [key, entry] : scan.contents_tables) nodes.push_back(entry);
  nodes.insert(nodes.end(), scan.name_to_id_map.begin(), scan.name_to_id_map.end());
  nodes.push_back(*scan.message_store);

  std::size_t subnode_count = 0;
  const auto check_node = [&](pff::Bid bid_data) {
    auto blocks = file.read_node_data(bid_data);
    ASSERT_TRUE(blocks.has_value()) << blocks.error();
    auto size = file.data_size(bid_data);
    ASSERT_TRUE(size.has_value()) << size.error();
    EXPECT_EQ(*size, ndb_test::joined(*blocks).size());
    std::uint64_t streamed = 0;
    auto stream = file.for_each_data_block(bid_data, [&](std::span<const std::uint8_t> block) -> pff::BlockSinkResult {
      streamed += block.size();
      return {};
    });
    EXPECT_TRUE(stream.has_value());
    EXPECT_EQ(streamed, *size);
  };
  for (const auto& node : nodes) {
    SCOPED_TRACE(fmt::format("node 0x{:X}", node.nid));
    check_node(node.bid_data);
    auto subnodes = file.read_subnode_tree(node.bid_sub);
    ASSERT_TRUE(subnodes.has_value()) << subnodes.error();
    for (const auto& [nid, ref] : *subnodes) {
      SCOPED_TRACE(fmt::format("subnode 0x{:X}", nid));
      check_node(ref.bid_data);
      auto nested = file.read_subnode_tree(ref.bid_sub);
      EXPECT_TRUE(nested.has_value()) << nested.error();
      ++subnode_count;
    }
  }
  EXPECT_GT(subnode_count, 0u);
  EXPECT_THAT(file.problems().texts(), IsEmpty());
}

}  // namespace
