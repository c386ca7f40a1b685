// summary_properties_test.cpp - the typed getters of contents-table rows and of an item's own
// properties, as a folder listing reads them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_archive.hpp"

namespace archive {
namespace {

using namespace archive::testing;
using pst_writer::ltp::Property;
namespace tag = pst_writer::messaging::tag;

TEST(ContentsTable, RowsKeepTableOrderWithTheirIdsAndTexts) {
  TestArchive archive(false);
  pm::write_message_store(archive.builder(), {.ipm_subtree = kTopFolder});
  pm::write_folder(archive.builder(),
                   {.nid = pw::well_known_nid::kRootFolder, .parent = pw::well_known_nid::kRootFolder});
  pm::write_folder(archive.builder(),
                   {.nid = kTopFolder,
                    .parent = pw::well_known_nid::kRootFolder,
                    .display_name = "Top",
                    .contents = {{item_nid(1), "second"}, {item_nid(0), "first"}, {item_nid(2), ""}}});
  ArchiveSource& source = archive.open();
  auto table = source.open_contents_table(kTopFolder);
  ASSERT_TRUE(table);
  ASSERT_TRUE(*table) << table->error();
  ASSERT_EQ((*table)->row_count(), 3u);
  struct Expected {
    std::uint32_t row_id;
    std::optional<std::string> subject;
  };
  const Expected expected[] = {{item_nid(1), "second"}, {item_nid(0), "first"}, {item_nid(2), std::nullopt}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ContentsRow row = (*table)->row(i);
    EXPECT_EQ(row.row_id(), expected[i].row_id);
    EXPECT_EQ(row.text(tag::PR_SUBJECT), expected[i].subject);  // an empty text is none
    // A text is neither an integer, a time nor a boolean; a missing cell is nothing.
    EXPECT_FALSE(row.integer(tag::PR_SUBJECT).has_value());
    EXPECT_FALSE(row.time(tag::PR_SUBJECT).has_value());
    EXPECT_FALSE(row.boolean(tag::PR_SUBJECT).has_value());
    EXPECT_FALSE(row.text(tag::PR_SENDER_NAME).has_value());
  }
}

TEST(ItemProperties, TypedGettersFollowTheStoredType) {
  constexpr std::uint64_t kSubmit = 133'000'000'000'000'000;
  constexpr std::uint16_t kFlagId = 0x6701;  // any id: the getters do not know the meaning
  TestArchive archive;
  archive.add_item(kFirstItem, {.subject = "",
                                .submit_time = kSubmit,
                                .message_code_page = 1251,
                                .extra = {Property::string8(tag::PR_SENDER_NAME, "\xCF\xF0\xE8\xE2\xE5\xF2"),
                                          Property::int32(tag::PR_MESSAGE_FLAGS, 0x11),
                                          Property::boolean(kFlagId, true), Property::int32(tag::PR_MESSAGE_SIZE, 0)}});
  ArchiveSource& source = archive.open();
  auto properties = source.open_item_properties(kFirstItem);
  ASSERT_TRUE(properties) << properties.error();
  const PropertySource& item = *properties;

  // 8-bit text in the item's own code page; an empty text is none.
  EXPECT_EQ(item.text(tag::PR_SENDER_NAME), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
  EXPECT_FALSE(item.text(tag::PR_SUBJECT).has_value());
  // Integers, and booleans as 0 or 1; booleans, and integers as value != 0.
  EXPECT_EQ(item.integer(tag::PR_MESSAGE_FLAGS), 0x11);
  EXPECT_EQ(item.integer(kFlagId), 1);
  EXPECT_EQ(item.boolean(kFlagId), true);
  EXPECT_EQ(item.boolean(tag::PR_MESSAGE_SIZE), false);
  // Times only as times.
  EXPECT_EQ(item.time(tag::PR_CLIENT_SUBMIT_TIME), kSubmit);
  EXPECT_FALSE(item.integer(tag::PR_CLIENT_SUBMIT_TIME).has_value());
  EXPECT_FALSE(item.time(tag::PR_MESSAGE_FLAGS).has_value());
  // Nothing for what the item does not have.
  EXPECT_FALSE(item.integer(tag::PR_MESSAGE_DELIVERY_TIME).has_value());
  EXPECT_FALSE(item.time(tag::PR_MESSAGE_DELIVERY_TIME).has_value());
  EXPECT_FALSE(properties->deferred_size(tag::PR_BODY).has_value());
}

}  // namespace
}  // namespace archive
