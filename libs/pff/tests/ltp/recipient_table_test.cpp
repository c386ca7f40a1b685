// recipient_table_test.cpp - finding a message's recipient table among its subnodes and turning
// its rows into recipient rows.
#include "ltp_test_support.hpp"
#include "pff/table_context.hpp"

namespace {

using ltp_test::TestArchive;
using pst_writer::SubnodeEntry;
using pst_writer::ltp::Property;
using pst_writer::ltp::TableContextWriter;
using pst_writer::ltp::TcLayout;
using pst_writer::ltp::TcOptions;

constexpr pff::Nid kRecipientTable = 0x692;

TableContextWriter recipients(TcOptions options = {}) {
  return TableContextWriter(TcLayout::automatic({{0x67F2, 0x0003},
                                                 {0x3001, 0x001F},
                                                 {0x3002, 0x001F},
                                                 {0x3003, 0x001E},
                                                 {0x39FE, 0x001F},
                                                 {0x0C15, 0x0003},
                                                 {0x0C16, 0x000B}}),
                            std::move(options));
}

SubnodeEntry table_subnode(TestArchive& archive, pff::Nid nid, const TableContextWriter& table) {
  return pst_writer::ltp::context_subnode(archive.builder, nid, table.write(archive.builder, archive.ids));
}

TEST(RecipientTable, MapsEveryRowInOrder) {
  TestArchive archive;
  auto table = recipients();
  table.add_row({.row_id = 1,
                 .cells = {Property::unicode(0x3001, "Ann Lee"), Property::unicode(0x3002, "SMTP"),
                           Property::string8(0x3003, "ann@\xE9xample"), Property::unicode(0x39FE, "ann@example.org"),
                           Property::int32(0x0C15, 2)}});
  // An empty display name is none; a recipient type stored as Bool counts as absent.
  table.add_row({.row_id = 2, .cells = {Property::unicode(0x3001, ""), Property::boolean(0x0C15, true)}});
  table.add_row({.row_id = 3});
  const SubnodeEntry entries[] = {table_subnode(archive, kRecipientTable, table)};
  const pff::Bid bid_sub = archive.builder.add_subnode_tree({std::begin(entries), std::end(entries)});
  ASSERT_ARCHIVE_OPENS(file, archive);
  auto got = pff::read_recipient_table(file, bid_sub, 1250);
  ASSERT_THAT(got, Succeeds());
  const std::vector<pff::RecipientRow> expected = {
      {"Ann Lee", "SMTP", "ann@\xC3\xA9xample", "ann@example.org", 2},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1},
  };
  EXPECT_EQ(*got, expected);
}

TEST(RecipientTable, NoRecipientTableGivesNoRecipients) {
  TestArchive archive;
  auto other = recipients();
  other.add_row({.row_id = 1, .cells = {Property::unicode(0x3001, "attachment table, not recipients")}});
  const std::vector<SubnodeEntry> entries = {table_subnode(archive, 0x671, other)};
  const pff::Bid bid_sub = archive.builder.add_subnode_tree(entries);
  ASSERT_ARCHIVE_OPENS(file, archive);
  EXPECT_EQ(pff::read_recipient_table(file, 0, std::nullopt), std::vector<pff::RecipientRow>{});
  EXPECT_EQ(pff::read_recipient_table(file, bid_sub, std::nullopt), std::vector<pff::RecipientRow>{});
}

TEST(RecipientTable, TakesTheLowestOfSeveralTables) {
  TestArchive archive;
  std::vector<SubnodeEntry> entries;
  for (const auto& [nid, name] : {std::pair{pff::Nid{0x692}, "from 0x692"}, std::pair{pff::Nid{0x672}, "from 0x672"},
                                  std::pair{pff::Nid{0x6B2}, "from 0x6B2"}}) {
    auto table = recipients();
    table.add_row({.row_id = 1, .cells = {Property::unicode(0x3001, name)}});
    entries.push_back(table_subnode(archive, nid, table));
  }
  const pff::Bid bid_sub = archive.builder.add_subnode_tree(entries);
  ASSERT_ARCHIVE_OPENS(file, archive);
  auto got = pff::read_recipient_table(file, bid_sub, std::nullopt);
  ASSERT_THAT(got, Succeeds());
  ASSERT_EQ(got->size(), 1U);
  EXPECT_EQ(got->front().display_name, "from 0x672");
}

TEST(RecipientTable, FailsWhenTheTableOrTheTreeCannotBeRead) {
  TestArchive archive;
  auto damaged = recipients({.client_signature = 0xBC});
  const std::vector<SubnodeEntry> entries = {table_subnode(archive, kRecipientTable, damaged)};
  const pff::Bid bid_sub = archive.builder.add_subnode_tree(entries);
  ASSERT_ARCHIVE_OPENS(file, archive);
  EXPECT_THAT(pff::read_recipient_table(file, bid_sub, std::nullopt),
              HasError("heap holds client type 0xBC, not a table context"));
  constexpr pff::Bid kAbsentTree = 0x7776;
  const auto tree_error = file.read_subnode_tree(kAbsentTree);
  ASSERT_FALSE(tree_error.has_value());
  EXPECT_THAT(pff::read_recipient_table(file, kAbsentTree, std::nullopt), HasError(tree_error.error()));
}

}  // namespace
