// synthetic_archive_test.cpp - the streamed large-archive writer produces an archive the model
// reads whole: store, folders, items with bodies, recipients and attachments.
#include <gtest/gtest.h>

#include <variant>

#include "archive/source/archive_source.hpp"
#include "pst_writer/synthetic_archive.hpp"
#include "pst_writer/temp_file.hpp"

namespace archive {
namespace {

TEST(SyntheticArchive, EveryItemReadsWholeWithoutWarnings) {
  for (const std::uint8_t crypt : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(crypt));
    auto temp = pst_writer::TempFile::create();
    ASSERT_TRUE(temp) << temp.error();
    const pst_writer::SyntheticArchiveOptions options{.crypt_byte = crypt, .folder_count = 3, .item_count = 41};
    auto counts = pst_writer::write_synthetic_archive(temp->path(), options);
    ASSERT_TRUE(counts) << counts.error();
    EXPECT_EQ(counts->items, 41u);
    EXPECT_EQ(counts->attachments, 5u);

    auto source = ArchiveSource::open(temp->path());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->ipm_subtree_root(), pst_writer::synthetic_top_folder_nid());
    EXPECT_EQ(source->folders().size(), 5u);  // root, top, three folders
    const FolderEntry* first = source->folder(pst_writer::synthetic_folder_nid(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->path, (std::vector<std::string>{"Top of Personal Folders", "Folder 0"}));
    EXPECT_EQ(first->content_count, 14);
    EXPECT_FALSE(source->named_ids().one_off_members == std::nullopt);

    const std::vector<std::uint32_t> ids = source->item_ids();
    ASSERT_EQ(ids.size(), 41u);
    for (std::uint32_t i = 0; i < 41; ++i) {
      SCOPED_TRACE(i);
      auto record = source->read_item(pst_writer::synthetic_item_nid(i));
      ASSERT_TRUE(record) << record.error();
      EXPECT_EQ(record->subject, pst_writer::synthetic_item_subject(i));
      EXPECT_EQ(record->kind, ItemKind::Email);
      ASSERT_TRUE(record->sender);
      EXPECT_TRUE(record->sender->address);
      ASSERT_TRUE(record->bodies.body);
      EXPECT_EQ(record->bodies.body->size(), options.body_size / 2);
      EXPECT_EQ(record->recipients.size(), 2u);
      EXPECT_TRUE(record->warnings.empty());
      ASSERT_EQ(record->attachments.size(), i % 10 == 0 ? 1u : 0u);
      if (i % 10 == 0) {
        const auto* file = std::get_if<content::File>(&record->attachments[0].content);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->size, 256u);
      }
    }
    EXPECT_EQ(source->info().problems, std::vector<std::string>{});
  }
}

TEST(SyntheticArchive, OpaqueLayoutKeepsItsItemDataAndNoMessages) {
  auto temp = pst_writer::TempFile::create();
  ASSERT_TRUE(temp) << temp.error();
  const pst_writer::SyntheticArchiveOptions options{.folder_count = 3, .item_count = 50, .messages = false};
  auto counts = pst_writer::write_synthetic_archive(temp->path(), options);
  ASSERT_TRUE(counts) << counts.error();
  EXPECT_EQ(counts->nodes, 2u + 1u + 6u + 50u);
  EXPECT_EQ(counts->data_blocks, 9u + 50u * 3u);
  EXPECT_EQ(counts->internal_blocks, 50u);
  auto source = ArchiveSource::open(temp->path());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->item_ids().size(), 50u);
  EXPECT_EQ(source->ipm_subtree_root(), std::nullopt);  // the store is opaque bytes
  EXPECT_FALSE(source->read_item(pst_writer::synthetic_item_nid(0)));
}

}  // namespace
}  // namespace archive
