// store_archive_test.cpp - documents built from the items of a written archive, indexed and
// searched back.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "archive/source/archive_source.hpp"
#include "pst_writer/synthetic_archive.hpp"
#include "pst_writer/temp_file.hpp"
#include "store_test_support.hpp"

namespace service::testing {
namespace {

// Runs the whole path from an archive file to search results: it writes a synthetic archive, reads
// each item back through the archive source, turns it into an index document with its joined
// folder path, and stores them all as one batch. The sqlite3 shell and then a searcher look at the
// result. The expected values follow from the item number i: its folder is i % 3, and it has an
// attachment when i is a multiple of ten. The batch has to be written before the searches, which
// read the finished rows.
TEST(StoreArchive, ItemsOfAWrittenArchiveAreFoundByTheirFieldsAndFolders) {
  auto temp = pst_writer::TempFile::create();
  ASSERT_TRUE(temp) << temp.error();
  constexpr std::uint32_t kItems = 25;
  auto counts = pst_writer::write_synthetic_archive(temp->path(), {.folder_count = 3, .item_count = kItems});
  ASSERT_TRUE(counts) << counts.error();
  auto source = archive::ArchiveSource::open(temp->path());
  ASSERT_TRUE(source);

  std::vector<IndexDoc> batch;
  for (const std::uint32_t nid : source->item_ids()) {
    auto item = source->read_item(nid);
    ASSERT_TRUE(item) << item.error();
    const std::uint32_t folder = source->item_folder(nid).value_or(0);
    const archive::FolderEntry* entry = source->folder(folder);
    // The entry is dereferenced just below, so an item without a known folder has to end the test
    // here.
    ASSERT_NE(entry, nullptr);
    batch.push_back(build_index_doc(*item, folder, fmt::format("{}", fmt::join(entry->path, "/"))));
  }
  ASSERT_EQ(batch.size(), kItems);
  StoreFixture fixture;
  fixture.write(batch);

  // The folder names reach the database lower-cased; every item is dated.
  EXPECT_EQ(sqlite3_rows(fixture.db_path(),
                         "SELECT folder_path, count(*) AS n FROM docs WHERE date IS NOT NULL GROUP BY folder_path "
                         "ORDER BY folder_path"),
            nlohmann::json::parse(R"([{"folder_path": "top of personal folders/folder 0", "n": 9},
                                      {"folder_path": "top of personal folders/folder 1", "n": 8},
                                      {"folder_path": "top of personal folders/folder 2", "n": 8}])"));

  auto searcher = fixture.store().open_searcher();
  ASSERT_TRUE(searcher) << searcher.error();
  auto by_subject = (*searcher)->search(ParsedQuery{.subject = {pst_writer::synthetic_item_subject(13)}}, 0, 10);
  ASSERT_TRUE(by_subject) << by_subject.error();
  // An ASSERT, since the lines below read rows[0], which an empty page would not have.
  ASSERT_EQ(by_subject->total, 1u);
  EXPECT_EQ(by_subject->rows[0].nid, pst_writer::synthetic_item_nid(13));
  EXPECT_EQ(by_subject->rows[0].subject, pst_writer::synthetic_item_subject(13));
  // Item 13 lies in folder 13 % 3 = 1.
  EXPECT_EQ(by_subject->rows[0].folder, pst_writer::synthetic_folder_nid(13 % 3));
  EXPECT_EQ(by_subject->rows[0].kind, archive::ItemKind::Email);

  // Items with an attachment, newest first: every tenth item, the later ones sent later.
  auto attached = (*searcher)->search(ParsedQuery{.folder = {"FOLDER 0"}, .has_attachment = true}, 0, 10);
  ASSERT_TRUE(attached) << attached.error();
  std::vector<std::uint32_t> nids;
  for (const IndexRow& row : attached->rows) nids.push_back(row.nid);
  // Items 0, 10 and 20 have attachments, but they lie in folders 0, 1 and 2, so the folder filter
  // leaves item 0 alone. The capitals in the filter do not matter.
  EXPECT_EQ(nids, (std::vector<std::uint32_t>{pst_writer::synthetic_item_nid(0)}));
  auto all_attached = (*searcher)->search(ParsedQuery{.has_attachment = true}, 0, 10);
  ASSERT_TRUE(all_attached) << all_attached.error();
  ASSERT_EQ(all_attached->total, 3u);
  // The newest of the three comes first, so item 20 leads and item 0 ends the page.
  EXPECT_EQ(all_attached->rows[0].nid, pst_writer::synthetic_item_nid(20));
  EXPECT_EQ(all_attached->rows[2].nid, pst_writer::synthetic_item_nid(0));
}

}  // namespace
}  // namespace service::testing
