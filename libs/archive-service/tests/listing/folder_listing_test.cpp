// folder_listing_test.cpp - building a folder's listing: which rows, from where, in which
// order, and the source's lock around the build.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "listing/folder_listing.hpp"
#include "listing_archive.hpp"

namespace {

using namespace listing_test;
using archive::ItemKind;
using service::FolderListing;
using service::ListingRow;

// Keeps the order of the rows, so a comparison with a list checks the sorting as well as which
// items are there.
std::vector<std::uint32_t> nids_of(const FolderListing& listing) {
  std::vector<std::uint32_t> nids;
  for (const ListingRow& row : listing.rows) nids.push_back(row.nid);
  return nids;
}

// Used where a subject tells which source a row came from, the contents table or the item itself.
std::vector<std::string> subjects_of(const FolderListing& listing) {
  std::vector<std::string> subjects;
  for (const ListingRow& row : listing.rows) subjects.push_back(row.subject);
  return subjects;
}

// Equal times are settled by the smaller node id, which is why item 1 comes before item 3 although
// it was added later. Item 1 has just a delivery time, and that serves when no submit time is
// present.
TEST(FolderListing, NewestFirstThenUndatedByNodeId) {
  ListingArchive archive;
  archive.add_folder(folder_nid(0), {.tables = false});
  archive.add_item(item_nid(3), folder_nid(0), {.subject = "march, larger nid", .submit_time = kMarch2024});
  archive.add_item(item_nid(1), folder_nid(0), {.subject = "march, smaller nid", .delivery_time = kMarch2024});
  archive.add_item(item_nid(0), folder_nid(0), {.subject = "december", .submit_time = kNewYearsEve});
  archive.add_item(item_nid(5), folder_nid(0), {.subject = "undated, larger nid"});
  // A submit time of zero is present but means undated, and the delivery time does not step in for
  // it. The item therefore sorts by node id among the undated ones, not with those of March.
  archive.add_item(item_nid(2), folder_nid(0),
                   {.subject = "zero submit time", .submit_time = 0, .delivery_time = kMarch2024});
  // An item that cannot be read still gets a row. It has no time, so it falls between the undated
  // items 2 and 5.
  archive.add_broken_item(item_nid(4), folder_nid(0));
  // An item of another folder never shows here.
  archive.add_folder(folder_nid(1), {.tables = false});
  archive.add_item(item_nid(6), folder_nid(1), {.subject = "elsewhere", .submit_time = kMarch2024});

  const FolderListing listing = service::build_folder_listing(archive.open(), folder_nid(0));
  EXPECT_EQ(nids_of(listing),
            (std::vector<std::uint32_t>{item_nid(1), item_nid(3), item_nid(0), item_nid(2), item_nid(4), item_nid(5)}));
  // Stops the test before rows 4 and 5 are indexed, as the comparison above lets it go on after a
  // failure.
  ASSERT_EQ(listing.rows.size(), 6u);
  EXPECT_EQ(listing.rows[4], service::unreadable_listing_row(item_nid(4)));
  EXPECT_EQ(listing.rows[4].kind, ItemKind::Other);
  EXPECT_EQ(listing.rows[5].kind, ItemKind::Email);  // no class at all
}

TEST(FolderListing, ContentsTableGivesEachOwnItemOnce) {
  ListingArchive archive;
  // The table lists item 1 twice, an item of another folder and an id that is no item; it
  // lacks item 2, which is then read from its own properties.
  archive.add_folder(folder_nid(0), {.contents = {{item_nid(1), "table one", {}},
                                                  {item_nid(5), "stranger", {}},
                                                  {item_nid(0), "table zero", {}},
                                                  {item_nid(1), "table one again", {}},
                                                  {pw::make_nid(0x04, 0x7777), "no such item", {}}}});
  archive.add_folder(folder_nid(1), {.tables = false});
  // The subjects here differ from those in the table on purpose: "table one" in the result shows
  // that the table's first row for item 1 was used, and "item two" that the item was read
  // directly. The result follows node ids, not the order of the table.
  archive.add_item(item_nid(0), folder_nid(0), {.subject = "item zero"});
  archive.add_item(item_nid(1), folder_nid(0), {.subject = "item one"});
  archive.add_item(item_nid(2), folder_nid(0), {.subject = "item two"});
  archive.add_item(item_nid(5), folder_nid(1), {.subject = "item five"});

  const FolderListing listing = service::build_folder_listing(archive.open(), folder_nid(0));
  EXPECT_EQ(subjects_of(listing), (std::vector<std::string>{"table zero", "table one", "item two"}));
}

TEST(FolderListing, WithoutAUsableTableItemsAreReadFromTheirOwnProperties) {
  struct Case {
    const char* name;
    pm::FolderDraft folder;
    bool unreadable_table;
  };
  // The folder holds the same three items in each case, so one expected listing fits all four. An
  // empty table is no proof of an empty folder: items it lacks are still looked up.
  const Case cases[] = {
      {"no table nodes", {.tables = false}, false},
      {"an empty table", {}, false},
      {"a damaged table", {.broken_contents = pw::Bytes(48, 0xEE)}, true},
      {"a table that is not a table context", {.broken_contents = pw::Bytes{0xEC, 0xBC, 0x20, 0x00}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListingArchive archive;
    archive.add_folder(folder_nid(0), c.folder);
    archive.add_item(item_nid(0), folder_nid(0), {.subject = "older", .submit_time = kNewYearsEve});
    archive.add_item(item_nid(1), folder_nid(0), {.subject = "newer", .submit_time = kMarch2024});
    archive.add_broken_item(item_nid(2), folder_nid(0));
    service::SharedSource& shared = archive.open();
    // Makes sure the damaged bytes really lead to the fallback. Opening such a table succeeds but
    // yields no table, which is different from an error.
    if (c.unreadable_table) {
      auto table = shared.source.open_contents_table(folder_nid(0));
      ASSERT_TRUE(table.has_value());
      EXPECT_FALSE(table->has_value());
    }
    const FolderListing listing = service::build_folder_listing(shared, folder_nid(0));
    EXPECT_EQ(subjects_of(listing), (std::vector<std::string>{"newer", "older", "(this item could not be read)"}));
  }
}

TEST(FolderListing, FoldersWithoutItems) {
  ListingArchive archive;
  // The table names an item that belongs to the other folder. Membership is decided by the item's
  // own folder, so this one stays empty.
  archive.add_folder(folder_nid(0), {.contents = {{item_nid(0), "listed but elsewhere", {}}}});
  archive.add_folder(folder_nid(1));
  archive.add_item(item_nid(0), folder_nid(1), {.subject = "here"});
  service::SharedSource& shared = archive.open();
  EXPECT_TRUE(service::build_folder_listing(shared, folder_nid(0)).rows.empty());
  // A node id that is no folder at all has no items either.
  EXPECT_TRUE(service::build_folder_listing(shared, item_nid(0)).rows.empty());
  EXPECT_EQ(service::build_folder_listing(shared, folder_nid(1)).rows.size(), 1u);
}

TEST(FolderListing, WaitsForTheSourceAsAForegroundReader) {
  ListingArchive archive;
  archive.add_folder(folder_nid(0));
  archive.add_item(item_nid(0), folder_nid(0), {.subject = "one"});
  service::SharedSource& shared = archive.open();

  // Taken before the build starts, so the build cannot get through first. Up to the unlock use
  // EXPECT, not ASSERT: an early return would destroy the future before this lock, and its
  // destructor would wait for a build that can never finish.
  std::unique_lock held(shared.mutex);
  // The launch policy matters: a deferred call would not start until get(), and no waiter would
  // ever show up.
  auto build = std::async(std::launch::async, [&] { return service::build_folder_listing(shared, folder_nid(0)); });
  // While the lock is held elsewhere, the build waits and shows itself as a waiter.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls because the other thread may take a while to reach the lock. The deadline turns a build
  // that never registers into a failed check instead of an endless loop.
  while (shared.foreground_waiters.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(shared.foreground_waiters.load(), 1u);
  // Being counted as a waiter is not enough; the build must also still be blocked a moment later.
  EXPECT_EQ(build.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  held.unlock();
  EXPECT_EQ(build.get().rows.size(), 1u);
  // Read after get(), when the build has returned, so the count must have been taken back by then.
  EXPECT_EQ(shared.foreground_waiters.load(), 0u);
}

}  // namespace
