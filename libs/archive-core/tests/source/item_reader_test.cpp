// item_reader_test.cpp - a second reader of an open archive: it reads every item as the source
// reads it, over the file the source opened even after the name leads elsewhere, and the
// problems it finds, handed to the source, leave the source's log as the source's own reads
// would have left it.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/export/eml/write_eml.hpp"
#include "archive/io/vector_sink.hpp"
#include "archive/source/item_reader.hpp"
#include "test_archive.hpp"

namespace archive {
namespace {

using namespace archive::testing;

constexpr std::uint32_t kItems = 12;

/// Attachments of one block and of a data tree of several, so that reads and streams go
/// through many blocks.
TestArchive& items_with_attachments(TestArchive& archive) {
  for (std::uint32_t i = 0; i < kItems; ++i) {
    pm::MessageDraft draft;
    draft.subject = fmt::format("Item {}", i);
    draft.body = std::string(200 + 900 * i, static_cast<char>('a' + i));
    draft.attachments.push_back(pm::AttachmentDraft::file("small.txt", pst_writer::Bytes(100 + i, 0x61)));
    if (i % 3 == 0) draft.attachments.push_back(pm::AttachmentDraft::file("tree.bin", pst_writer::Bytes(30000, 0x62)));
    archive.add_item(item_nid(i), draft);
  }
  return archive;
}

/// Streams attachments through a given function: the source's or a reader's.
class StreamThrough final : public AttachmentStreamer {
 public:
  using Stream = std::function<std::expected<void, std::string>(const AttachmentData&, const AttachmentSink&)>;
  explicit StreamThrough(Stream stream) : stream_(std::move(stream)) {}
  [[nodiscard]] std::expected<void, std::string> stream_attachment(const AttachmentDataRef& data,
                                                                   const ChunkSink& sink) override {
    return stream_(AttachmentData{NodeData{data.data_block_id}}, sink);
  }

 private:
  Stream stream_;
};

/// The item as one message, attachments streamed: or the read error's text.
std::string message_text(const ReadResult<MessageRecord>& item, AttachmentStreamer& streamer) {
  if (!item) return "read error: " + item.error().text;
  VectorSink sink;
  static_cast<void>(write_eml(*item, streamer, item->nid, sink));
  return std::string(sink.text());
}

TEST(ItemReader, ReadsWhatTheSourceReadsAndHandsOverTheProblemsItsReadsWouldHaveFound) {
  TestArchive archive;
  pst_writer::FileImage image = items_with_attachments(archive).builder().build();
  // Every block's stored checksum is wrong: each block read records a problem, and the
  // contents still read as written.
  for (const auto& [bid, place] : image.layout().blocks)
    image.patch_block_trailer(bid, pst_writer::TrailerField::Crc, 0);
  auto file = image.write_temp_file();
  ASSERT_TRUE(file) << file.error();

  auto alone = ArchiveSource::open(file->path());
  auto beside = ArchiveSource::open(file->path());
  ASSERT_TRUE(alone && beside);
  auto reader = ItemReader::open(*beside);
  ASSERT_TRUE(reader) << reader.error().text;
  StreamThrough source_streams(
      [&](const AttachmentData& data, const AttachmentSink& sink) { return alone->stream_attachment(data, sink); });
  StreamThrough reader_streams(
      [&](const AttachmentData& data, const AttachmentSink& sink) { return reader->stream_attachment(data, sink); });

  const std::uint64_t found_at_open = alone->problem_count();
  // An id that is no item reads as the source reads it too.
  std::vector<std::uint32_t> ids = alone->item_ids();
  ids.push_back(item_nid(kItems + 5));
  for (const std::uint32_t nid : ids) {
    SCOPED_TRACE(fmt::format("item 0x{:X}", nid));
    const std::string expected = message_text(alone->read_item(nid), source_streams);
    EXPECT_EQ(message_text(reader->read_item(nid), reader_streams), expected);
    beside->record_problems(reader->take_problems());
    ASSERT_EQ(beside->problem_count(), alone->problem_count());
  }
  EXPECT_GT(alone->problem_count(), found_at_open + kItems) << "the damage was not seen";
  EXPECT_EQ(beside->info().problems, alone->info().problems);
  EXPECT_EQ(reader->take_problems().total, 0U) << "taken problems are gone from the reader";
}

TEST(ItemReader, KeepsReadingTheFileItOpenedAfterItsNameLeadsElsewhere) {
  TestArchive archive;
  ArchiveSource& source = items_with_attachments(archive).open();
  auto reader = ItemReader::open(source);
  ASSERT_TRUE(reader) << reader.error().text;

  TestArchive other;
  other.add_item(item_nid(0), {.subject = "another archive"});
  std::filesystem::rename(other.path(), archive.path());

  auto item = reader->read_item(item_nid(3));
  ASSERT_TRUE(item) << item.error().text;
  EXPECT_EQ(item->subject, "Item 3");
}

TEST(ItemReader, ProblemsPastTheLogsLimitAreCountedAsTheSourcesOwnWouldBe) {
  const auto texts = [](std::string_view prefix, std::size_t count) {
    std::vector<std::string> made;
    for (std::size_t i = 0; i < count; ++i) made.push_back(fmt::format("{}{}", prefix, i));
    return made;
  };
  struct Case {
    const char* name;
    std::vector<ReaderProblems> handed;
    std::size_t kept;  // texts kept before the log's own overflow line
    std::uint64_t total;
  };
  const std::vector<Case> cases{
      {"one reader's 450, the first 200 kept", {{texts("p", 200), 450}}, 200, 450},
      {"150 then 260: 50 of the second kept", {{texts("p", 150), 150}, {texts("q", 200), 260}}, 200, 410},
      {"under the limit: all kept", {{texts("p", 20), 20}, {texts("q", 30), 30}}, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive archive;
    ArchiveSource& source = archive.open();
    ASSERT_EQ(source.problem_count(), 0U);
    std::vector<std::string> expected;
    for (const ReaderProblems& problems : c.handed) {
      source.record_problems(problems);
      expected.insert(expected.end(), problems.texts.begin(), problems.texts.end());
    }
    expected.resize(c.kept);
    if (c.total > c.kept) expected.push_back("(more than 200 problems; the rest are counted but not listed)");
    EXPECT_EQ(source.info().problems, expected);
    EXPECT_EQ(source.problem_count(), c.total);
  }
}

}  // namespace
}  // namespace archive
