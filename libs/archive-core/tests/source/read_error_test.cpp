// read_error_test.cpp - a disk that fails while the archive model reads: during the open, the
// open fails with an I/O error; during an item read, the read fails with an I/O error. Neither
// is ever recorded as damage, and no record with parts missing for that reason comes back.
#include <gtest/gtest.h>

#include <variant>

#include "pff/pst_file.hpp"
#include "source/archive_source_access.hpp"
#include "test_archive.hpp"

namespace archive {
namespace {

using namespace archive::testing;

constexpr const char* kDiskFailure = "Input/output error";
constexpr std::uint64_t kMaxReads = 400;

/// An item with bodies in subnodes, recipients and attachments, one of them a message.
pm::MessageDraft rich_item() {
  pm::MessageDraft inner;
  inner.subject = "inner";
  inner.body = std::string(9000, 'i');
  inner.attachments = {pm::AttachmentDraft::file("inner.bin", pst_writer::Bytes(5000, 3))};
  pm::MessageDraft item;
  item.subject = "outer";
  item.body = std::string(20000, 'b');
  item.recipients = {{.type = 1, .display_name = "Ann"}, {.type = 2, .display_name = "Bo"}};
  item.attachments = {pm::AttachmentDraft::file("a.bin", pst_writer::Bytes(12000, 7)),
                      pm::AttachmentDraft::message(inner)};
  return item;
}

std::filesystem::path written(TestArchive& archive, std::optional<pst_writer::TempFile>& keep) {
  auto file = archive.builder().build().write_temp_file();
  if (!file) throw std::runtime_error(file.error());
  keep.emplace(std::move(*file));
  return keep->path();
}

TEST(ArchiveReadError, AFailingDiskFailsTheOpenWithAnIoError) {
  TestArchive archive;
  archive.add_item(kFirstItem, rich_item());
  std::optional<pst_writer::TempFile> keep;
  const auto path = written(archive, keep);
  std::uint64_t failed = 0;
  for (std::uint64_t good_reads = 0; good_reads < kMaxReads; ++good_reads) {
    auto file = pff::PstFile::open(path);
    ASSERT_TRUE(file);
    file->fail_reads_after(good_reads);
    auto source = open_archive_source(std::move(*file), path);
    if (source) break;  // the open needed fewer reads
    ++failed;
    SCOPED_TRACE(good_reads);
    ASSERT_TRUE(source.error().is<PstOpenError::Io>());
    EXPECT_EQ(source.error().to_string(), std::string("could not read the file: ") + kDiskFailure);
  }
  // The scan, the named-property map and every folder were each cut off once.
  EXPECT_GT(failed, 5u);
  EXPECT_LT(failed, kMaxReads);
}

TEST(ArchiveReadError, AFailingDiskFailsTheItemReadWithAnIoError) {
  TestArchive archive;
  archive.add_item(kFirstItem, rich_item());
  ArchiveSource& source = archive.open();
  auto whole = source.read_item(kFirstItem);
  ASSERT_TRUE(whole) << whole.error();
  ASSERT_EQ(whole->attachments.size(), 2u);
  const std::uint64_t problems_before = source.problem_count();
  std::uint64_t failed = 0;
  for (std::uint64_t good_reads = 0; good_reads < kMaxReads; ++good_reads) {
    SCOPED_TRACE(good_reads);
    source_file(source).fail_reads_after(good_reads);
    auto record = source.read_item(kFirstItem);
    auto properties = source.open_item_properties(kFirstItem);
    if (record) {
      // Every read succeeded: the record is the whole one, with nothing left out.
      EXPECT_EQ(record->warnings, whole->warnings);
      EXPECT_EQ(record->recipients, whole->recipients);
      EXPECT_EQ(record->bodies.body, whole->bodies.body);
      break;
    }
    ++failed;
    EXPECT_EQ(record.error(), ReadError::io(kDiskFailure));
    if (!properties) {
      EXPECT_EQ(properties.error().kind, ReadErrorKind::Io);
    }
  }
  source_file(source).fail_reads_after(~std::uint64_t{0});
  EXPECT_GT(failed, 5u);
  EXPECT_LT(failed, kMaxReads);
  EXPECT_EQ(source.problem_count(), problems_before);
}

TEST(ArchiveReadError, AFailingDiskFailsContentsTablesAndStreams) {
  TestArchive archive;
  archive.add_item(kFirstItem, rich_item());
  ArchiveSource& source = archive.open();
  auto record = source.read_item(kFirstItem);
  ASSERT_TRUE(record) << record.error();
  const auto* file = std::get_if<content::File>(&record->attachments[0].content);
  ASSERT_NE(file, nullptr);
  source_file(source).fail_reads_after(0);
  const auto streamed = source.stream_attachment(
      file->data, [](std::span<const std::uint8_t>) { return std::expected<void, std::string>{}; });
  ASSERT_FALSE(streamed);
  EXPECT_EQ(streamed.error(), kDiskFailure);
  for (const auto& [nid, folder] : source.folders()) {
    if (auto table = source.open_contents_table(nid)) {
      ASSERT_FALSE(*table);
      EXPECT_EQ(table->error(), ReadError::io(kDiskFailure));
    }
  }
  EXPECT_EQ(source.problem_count(), 0u);
}

}  // namespace
}  // namespace archive
