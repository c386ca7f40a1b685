// sample_archive_test.cpp - every property and table context of the real sample archive opens
// without a structural failure, with the counts checked by hand pinned.
#include <fmt/format.h>

#include <algorithm>

#include "fixtures.hpp"
#include "ltp_test_support.hpp"
#include "pff/named_property_map.hpp"
#include "pff/property_context.hpp"
#include "pff/table_context.hpp"

namespace {

constexpr std::uint32_t kRecipientTableType = 0x12;
constexpr std::uint32_t kAttachmentTableType = 0x11;
constexpr std::uint32_t kAttachmentType = 0x05;

class SampleArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    QUILLMERE_REQUIRE_SAMPLE(path, "sample-large.pst");
    auto opened = pff::PstFile::open(path);
    ASSERT_TRUE(opened.has_value()) << opened.error().to_string();
    file_.emplace(std::move(*opened));
    EXPECT_TRUE(file_->scan_nodes(scan_).has_value());
  }

  std::optional<pff::PstFile> file_;
  pff::NodeScan scan_;
};

TEST_F(SampleArchive, HoldsTheNodesCheckedByHand) {
  EXPECT_EQ(scan_.folders.size(), 5U);
  EXPECT_EQ(scan_.items.size(), 7U);
  EXPECT_EQ(scan_.contents_tables.size(), 6U);
  EXPECT_EQ(scan_.name_to_id_map.size(), 1U);
  EXPECT_TRUE(scan_.message_store.has_value());
}

TEST_F(SampleArchive, EveryPropertyContextOpens) {
  std::vector<pff::NbtEntry> nodes = scan_.folders;
  nodes.insert(nodes.end(), scan_.items.begin(), scan_.items.end());
  nodes.insert(nodes.end(), scan_.name_to_id_map.begin(), scan_.name_to_id_map.end());
  ASSERT_TRUE(scan_.message_store.has_value());
  nodes.push_back(*scan_.message_store);
  for (const pff::NbtEntry& node : nodes) {
    SCOPED_TRACE(fmt::format("node 0x{:X}", node.nid));
    auto pc = pff::PropertyContext::open_node(*file_, node);
    ASSERT_THAT(pc, Succeeds());
    EXPECT_FALSE(pc->empty());
    for (const auto& [id, value] : pc->values()) {
      EXPECT_FALSE(value.is<pff::PropValue::Unreadable>()) << fmt::format("0x{:04X} ", id) << value.debug_text();
      EXPECT_FALSE(value.is<pff::PropValue::MissingSubnode>()) << fmt::format("0x{:04X} ", id) << value.debug_text();
    }
  }
  const auto folder =
      std::find_if(scan_.folders.begin(), scan_.folders.end(), [](const pff::NbtEntry& f) { return f.nid == 0x8022; });
  ASSERT_NE(folder, scan_.folders.end());
  auto pc = pff::PropertyContext::open_node(*file_, *folder);
  ASSERT_THAT(pc, Succeeds());
  EXPECT_EQ(pc->text(0x3001), "Début du fichier de données Outlook");
  EXPECT_TRUE(file_->problems().empty());
}

TEST_F(SampleArchive, EveryContentsTableOpens) {
  for (const auto& [folder, node] : scan_.contents_tables) {
    SCOPED_TRACE(fmt::format("node 0x{:X}", node.nid));
    auto table = pff::TableContext::open(*file_, node.bid_data, node.bid_sub);
    ASSERT_THAT(table, Succeeds());
    EXPECT_FALSE(table->columns.empty());
    if (folder == 0x8020) {
      // The one folder with items lists all seven, by node id.
      std::vector<std::uint32_t> listed;
      for (const pff::Row& row : table->rows) listed.push_back(row.row_id);
      std::vector<std::uint32_t> items;
      for (const pff::NbtEntry& item : scan_.items) items.push_back(item.nid);
      std::sort(listed.begin(), listed.end());
      std::sort(items.begin(), items.end());
      EXPECT_EQ(listed, items);
    } else {
      EXPECT_TRUE(table->rows.empty());
    }
  }
}

TEST_F(SampleArchive, EveryItemsTablesAndAttachmentsOpen) {
  std::vector<std::size_t> recipient_counts;
  std::size_t attachment_tables = 0;
  std::size_t attachments = 0;
  for (const pff::NbtEntry& item : scan_.items) {
    SCOPED_TRACE(fmt::format("item 0x{:X}", item.nid));
    auto subnodes = file_->read_subnode_tree(item.bid_sub);
    ASSERT_THAT(subnodes, Succeeds());
    for (const auto& [nid, ref] : *subnodes) {
      SCOPED_TRACE(fmt::format("subnode 0x{:X}", nid));
      const std::uint32_t type = nid & 0x1F;
      if (type == kRecipientTableType || type == kAttachmentTableType) {
        auto table = pff::TableContext::open(*file_, ref.bid_data, ref.bid_sub);
        ASSERT_THAT(table, Succeeds());
        if (type == kAttachmentTableType) {
          ++attachment_tables;
          EXPECT_EQ(table->rows.size(), 1U);
        }
      } else if (type == kAttachmentType) {
        ++attachments;
        EXPECT_THAT(pff::PropertyContext::open_bids(*file_, ref.bid_data, ref.bid_sub), Succeeds());
      }
    }
    auto recipients = pff::read_recipient_table(*file_, item.bid_sub, std::nullopt);
    ASSERT_THAT(recipients, Succeeds());
    recipient_counts.push_back(recipients->size());
    for (const pff::RecipientRow& recipient : *recipients) EXPECT_TRUE(recipient.display_name.has_value());
  }
  std::sort(recipient_counts.begin(), recipient_counts.end());
  EXPECT_EQ(recipient_counts, (std::vector<std::size_t>{1, 1, 1, 1, 1, 1, 2}));
  EXPECT_EQ(attachment_tables, 1U);
  EXPECT_EQ(attachments, 1U);
}

TEST_F(SampleArchive, NamedPropertyMapHasItsEntries) {
  const auto map = pff::NamedPropertyMap::load(*file_, scan_.name_to_id_map).value();
  EXPECT_EQ(map.keys().size(), 249U);
  for (const auto& [id, key] : map.keys()) {
    EXPECT_GE(id, 0x8000);
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(map.get(key).has_value(), true);
  }
}

}  // namespace
