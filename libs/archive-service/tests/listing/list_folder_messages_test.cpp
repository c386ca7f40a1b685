// list_folder_messages_test.cpp - pages of a folder's message list: the folder check, the page
// bounds and the rows as the page receives them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "listing/list_folder_messages.hpp"
#include "listing_archive.hpp"
#include "service/errors/item_not_found.hpp"
#include "session/item_id.hpp"

namespace {

using namespace listing_test;
using service::MessagePage;

// The first part of each id in these tests: node 5 would be written "7.5".
constexpr std::uint64_t kGeneration = 7;
// More than the 500 rows a page can hold, so both the cap and a short last page come up.
constexpr std::uint32_t kItems = 620;
constexpr std::uint32_t kUndated = 20;  // the items with the highest numbers have no time
constexpr std::uint64_t kBaseTime = 133'000'000'000'000'000;
// Used as offset and limit to show that adding the two does not wrap round.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

/// One folder of `kItems` items, item i sent i minutes after a base time (the last few
/// undated), and an empty second folder.
class ListMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_.add_folder(folder_nid(0), {.tables = false});
    archive_.add_folder(folder_nid(1));
    for (std::uint32_t i = 0; i < kItems; ++i) {
      pm::MessageDraft draft{.subject = "item " + std::to_string(i)};
      // Items 0 to 599 get a time, 600 to 619 none. A minute is 600'000'000 steps of 100 ns, and
      // the index is widened first because the product would exceed 32 bits from item 8 on.
      if (i < kItems - kUndated) draft.submit_time = kBaseTime + std::uint64_t{i} * 600'000'000;
      archive_.add_item(item_nid(i), folder_nid(0), draft);
    }
    archive_.open();
  }

  // An empty `id` stands for the normal id text of the folder. The node id and the text are passed
  // separately, so a test can vary the text alone.
  std::expected<MessagePage, service::ApiError> list(std::uint32_t folder, std::uint64_t offset, std::uint64_t limit,
                                                     const std::string& id = "") {
    return service::list_folder_messages(archive_.shared(), cache_, archive_.folder_index(), kGeneration, folder,
                                         id.empty() ? service::format_item_id(kGeneration, folder) : id, offset, limit);
  }

  /// The item number shown at position `position` of the folder's listing.
  static std::uint32_t item_at(std::uint64_t position) {
    const auto p = static_cast<std::uint32_t>(position);
    const std::uint32_t dated = kItems - kUndated;
    // Position 0 gives item 599 and position 599 item 0; from 600 on, position and item number are
    // the same.
    return p < dated ? dated - 1 - p : p;  // dated newest first, then undated by node id
  }

  ListingArchive archive_;
  // Lives as long as one test, so a later call in the same test can be served from what an earlier
  // one stored.
  service::ListingCache cache_;
};

TEST_F(ListMessages, PageBounds) {
  struct Case {
    std::uint64_t offset;
    std::uint64_t limit;
    std::uint64_t start;
    std::uint64_t count;
  };
  // The limit is brought into 1 to 500 and the offset to at most the total: limit 0 still gives
  // one row, and offset 621 is reported as 620 with no rows. With offset kMax - 1 and limit 500 a
  // plain sum would wrap to 498 and look like a valid end.
  const Case cases[] = {
      {0, 0, 0, 1},      {0, 1, 0, 1},         {0, 500, 0, 500},     {0, 501, 0, 500},
      {0, kMax, 0, 500}, {10, 0, 10, 1},       {600, 100, 600, 20},  {619, 5, 619, 1},
      {620, 5, 620, 0},  {621, 5, 620, 0},     {kMax, kMax, 620, 0}, {kMax - 1, 500, 620, 0},
      {599, 1, 599, 1},  {100, 250, 100, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " limit " << c.limit);
    const auto page = list(folder_nid(0), c.offset, c.limit);
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_EQ(page->total, kItems);
    EXPECT_EQ(page->offset, c.start);
    ASSERT_EQ(page->rows.size(), c.count);
    for (std::size_t i = 0; i < page->rows.size(); ++i) {
      EXPECT_EQ(page->rows[i].id, service::format_item_id(kGeneration, item_nid(item_at(c.start + i))));
    }
  }
}

TEST_F(ListMessages, PagesTogetherGiveTheWholeFolderInOrder) {
  std::vector<std::string> subjects;
  // 77 does not divide 620, so the ninth page starts at 616 and has four rows. A row lost or
  // repeated at a page border would shift the subjects after it.
  for (std::uint64_t offset = 0; offset < kItems; offset += 77) {
    const auto page = list(folder_nid(0), offset, 77);
    ASSERT_TRUE(page);
    for (const auto& row : page->rows) subjects.push_back(row.subject);
  }
  ASSERT_EQ(subjects.size(), kItems);
  for (std::uint32_t p = 0; p < kItems; ++p) EXPECT_EQ(subjects[p], "item " + std::to_string(item_at(p))) << p;
}

TEST_F(ListMessages, RowsCarryIdsOfTheGenerationAndTheCallersFolderText) {
  // The same folder written with a sign and leading zeros. The page returns this text unchanged,
  // while the rows carry the normal form.
  const auto page = list(folder_nid(0), 0, 2, "+007.0" + std::to_string(folder_nid(0)));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->folder_id, "+007.0" + std::to_string(folder_nid(0)));
  ASSERT_EQ(page->rows.size(), 2u);
  const service::MessageRow& row = page->rows[0];
  const std::uint32_t newest = kItems - kUndated - 1;
  EXPECT_EQ(row.id, "7." + std::to_string(item_nid(newest)));
  EXPECT_EQ(row.folder_id, "7." + std::to_string(folder_nid(0)));
  EXPECT_EQ(row.kind, archive::ItemKind::Email);
  EXPECT_EQ(row.subject, "item " + std::to_string(newest));
  // A missing sender becomes an empty text, but a missing size stays without a value.
  EXPECT_EQ(row.from, "");
  EXPECT_TRUE(row.date.has_value());
  EXPECT_FALSE(row.has_attachments);
  EXPECT_FALSE(row.size_bytes.has_value());
}

TEST_F(ListMessages, AnEmptyFolder) {
  const auto page = list(folder_nid(1), 0, 50);
  // A folder with no items is a successful page, unlike an unknown folder, which is an error.
  ASSERT_TRUE(page);
  EXPECT_EQ(page->total, 0u);
  EXPECT_EQ(page->offset, 0u);
  EXPECT_TRUE(page->rows.empty());
}

TEST_F(ListMessages, OnlyFoldersOfTheIndexAreListed) {
  const service::ApiError expected{service::ApiErrorCode::ITEM_NOT_FOUND, "Item not found",
                                   "This item is not in the open archive. It may belong to an archive that has since "
                                   "been closed.",
                                   "Select the item again from the list."};
  EXPECT_EQ(service::item_not_found_error(), expected);
  // An item of the archive, a folder that was not added, and both ends of the number range get the
  // same answer.
  const std::uint32_t not_folders[] = {item_nid(0), folder_nid(9), 0, std::numeric_limits<std::uint32_t>::max()};
  for (const std::uint32_t nid : not_folders) {
    SCOPED_TRACE(nid);
    const auto page = list(nid, 0, 10);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), expected);
  }
  // The refusals leave no entry in the cache.
  EXPECT_TRUE(cache_.folders().empty());
}

TEST_F(ListMessages, ACachedFolderIsPagedWithoutTheSourceLock) {
  // Fills the cache while the lock is free. The later call asks for rows 300 to 309, outside this
  // first page, so it passes only if the whole listing was kept.
  ASSERT_TRUE(list(folder_nid(0), 0, 10));
  EXPECT_EQ(cache_.folders(), std::vector<std::uint32_t>{folder_nid(0)});
  std::unique_lock held(archive_.shared().mutex);
  auto page = std::async(std::launch::async, [&] { return list(folder_nid(0), 300, 10); });
  // The outcome is stored and checked after the unlock, so that a page which does wait for the
  // lock can finish and the test fails instead of hanging.
  const bool done = page.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  held.unlock();
  EXPECT_TRUE(done) << "the page waited for the archive source";
  const auto result = page.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->rows.size(), 10u);
}

}  // namespace
