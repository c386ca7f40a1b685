// sample_listing_test.cpp - every folder of the real samples listed page by page, each row
// checked against the item read whole by the model's other road (its own property context),
// and the rows its contents table gave against the rows its items' own properties give.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive/mime/item_time.hpp"
#include "fixtures.hpp"
#include "listing/folder_listing.hpp"
#include "listing/list_folder_messages.hpp"
#include "listing_archive.hpp"
#include "session/item_id.hpp"

namespace {

using listing_test::simple_folder_index;

/// The sender a row should show, from the record's parties; none when the record has only
/// addresses, which it may have resolved differently.
std::optional<std::string> named_sender(const archive::MessageRecord& record) {
  for (const auto* party : {&record.sent_representing, &record.sender}) {
    if (*party && (*party)->name && !(*party)->name->empty()) return (*party)->name;
  }
  return std::nullopt;
}

std::optional<std::string> record_date(const archive::MessageRecord& record) {
  const std::optional<std::uint64_t> time = record.submit_time ? record.submit_time : record.delivery_time;
  if (!time || *time == 0) return std::nullopt;
  return archive::format_iso_utc(static_cast<std::int64_t>(*time));
}

class SampleListing : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleListing, EveryFolderListsAllItsItemsOnceAsTheItemsSay) {
  QUILLMERE_REQUIRE_SAMPLE(path, GetParam());
  auto opened = archive::ArchiveSource::open(path);
  ASSERT_TRUE(opened.has_value());
  service::SharedSource shared(std::move(*opened));
  const service::FolderIndex index = simple_folder_index(shared.source);
  service::ListingCache cache;
  std::uint64_t listed = 0;
  std::uint64_t from_tables = 0;
  for (const auto& [folder, info] : index) {
    SCOPED_TRACE(testing::Message() << "folder " << folder << " " << info.name);
    const std::string id = service::format_item_id(1, folder);
    std::vector<service::MessageRow> rows;
    std::uint64_t total = 0;
    for (std::uint64_t offset = 0;; offset += service::kMaxPageRows) {
      const auto page =
          service::list_folder_messages(shared, cache, index, 1, folder, id, offset, service::kMaxPageRows);
      ASSERT_TRUE(page) << page.error().message;
      total = page->total;
      rows.insert(rows.end(), page->rows.begin(), page->rows.end());
      if (page->rows.size() < service::kMaxPageRows) break;
    }
    EXPECT_EQ(total, info.item_count);
    ASSERT_EQ(rows.size(), total);

    // The same rows again, each read from the item's own properties.
    std::vector<service::ListingRow> own;
    std::unordered_set<std::string> ids;
    for (const auto& row : rows) {
      EXPECT_TRUE(ids.insert(row.id).second) << "listed twice: " << row.id;
      EXPECT_EQ(row.folder_id, id);
      const auto nid = service::parse_item_id(row.id, 1);
      ASSERT_TRUE(nid);
      SCOPED_TRACE(*nid);
      EXPECT_EQ(shared.source.item_folder(*nid), folder);
      auto record = shared.source.read_item(*nid);
      ASSERT_TRUE(record) << record.error().text;
      EXPECT_EQ(row.subject, record->subject.value_or(""));
      EXPECT_EQ(row.date, record_date(*record));
      EXPECT_EQ(row.kind, record->kind);
      EXPECT_EQ(row.has_attachments, !record->attachments.empty());
      if (const auto sender = named_sender(*record)) {
        EXPECT_EQ(row.from, *sender);
      }
      auto properties = shared.source.open_item_properties(*nid);
      ASSERT_TRUE(properties);
      own.push_back(service::read_listing_row(*nid, *properties));
      EXPECT_EQ(service::message_row(1, folder, own.back()), row);
    }
    std::vector<service::ListingRow> sorted = own;
    service::sort_listing_rows(sorted);
    EXPECT_EQ(sorted, own) << "rows out of order";
    listed += rows.size();
    if (auto table = shared.source.open_contents_table(folder); table && *table) from_tables += (*table)->row_count();
  }
  EXPECT_GT(listed, 0u);
  EXPECT_GT(from_tables, 0u) << "no folder of the sample has contents-table rows";
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleListing, ::testing::Values("sample-large.pst", "sample-bodies.pst"));

}  // namespace
