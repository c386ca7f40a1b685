// sample_index_test.cpp - documents built from every item of a real archive.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "archive/source/archive_source.hpp"
#include "document/attachment_index.hpp"
#include "document/index_body.hpp"
#include "document/index_doc.hpp"
#include "fixtures.hpp"
#include "text/utf8.hpp"

namespace {

TEST(SampleArchive, EveryItemGivesASoundDocument) {
  QUILLMERE_REQUIRE_SAMPLE(path, "sample-large.pst");
  auto source = archive::ArchiveSource::open(path);
  // Must stop the test here, since the loop below dereferences the source.
  ASSERT_TRUE(source.has_value());
  std::size_t read = 0;
  std::size_t with_body = 0;
  for (const std::uint32_t nid : source->item_ids()) {
    auto item = source->read_item(nid);
    // An item that cannot be read is passed over, not counted as a failure; the counters at the
    // end keep the test from passing when nothing was read.
    if (!item) continue;
    ++read;
    const std::uint32_t folder = source->item_folder(nid).value_or(0);
    const service::IndexDoc doc =
        service::build_index_doc(*item, folder, fmt::format("{}", fmt::join(item->folder_path, "/")));
    SCOPED_TRACE(nid);
    EXPECT_EQ(doc.nid, nid);
    EXPECT_LE(doc.body.size(), service::kMaxIndexBodyBytes);
    // The cut to the size limit above must not leave half a character at the end.
    EXPECT_TRUE(text::utf8::is_valid(doc.body));
    EXPECT_EQ(doc.has_att, !item->attachments.empty());
    // On two truth values, less-or-equal means "implies": a counted attachment requires the flag,
    // while the flag may be set on an item whose attachments all go uncounted.
    EXPECT_LE(service::count_attachments(*item) > 0, doc.has_att);
    if (!doc.body.empty()) ++with_body;
  }
  // Both counts must be above zero, or the checks in the loop would have had no items, or no body
  // text, to work on.
  EXPECT_GT(read, 0U);
  EXPECT_GT(with_body, 0U);
}

}  // namespace
