// parallel_export_test.cpp - the EML and mbox exports asked for worker threads against the
// same run on the exporter's thread alone: the same files byte for byte, the same problems in
// the archive's log, and a cancel that leaves exactly the items recorded before it.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/export/export_items.hpp"
#include "bulk_test_support.hpp"
#include "mime_test_support.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using namespace archive::testing;

constexpr std::uint32_t kItems = 300;
constexpr std::uint32_t kFolders = 3;
// A message of several MiB, still being written while later files are.
constexpr std::size_t kLargeAttachment = std::size_t{5} << 20;

/// Items spread over the inbox and three folders, some with attachments (streamed from the
/// archive while other items convert), two with the same subject, one of several MiB.
TestArchive& many_items(TestArchive& archive) {
  for (std::uint32_t f = 0; f < kFolders; ++f) archive.add_folder(folder_nid(f), kTopFolder, fmt::format("F{}", f));
  for (std::uint32_t i = 0; i < kItems; ++i) {
    pm::MessageDraft draft = simple_mail(i == 7 || i == 8 ? "Same subject" : fmt::format("Item {}", i),
                                         fmt::format("Body of item {}.\r\nFrom the start of a line.\r\n", i));
    if (i % 5 == 0) {
      draft.attachments.push_back(pm::AttachmentDraft::file(
          fmt::format("a{}.txt", i), bytes_of(std::string(3000 + i, static_cast<char>('a' + i % 26)))));
    }
    if (i == 150)
      draft.attachments.push_back(
          pm::AttachmentDraft::file("large.bin", std::vector<std::uint8_t>(kLargeAttachment, 0x5a)));
    if (i % 11 == 3) draft.submit_time.reset();
    archive.add_item(item_nid(i), draft, i % 4 == 0 ? testing::kInbox : folder_nid(i % 4 - 1));
  }
  return archive;
}

/// Every file under `root` by its relative path, with its bytes.
std::map<std::string, std::string> tree_of(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    files[name] = entry.is_regular_file() ? read_file(entry.path()) : std::string("(folder)");
  }
  return files;
}

/// Python's mailbox reads every item's message exactly once, each folder's in item order.
void expect_each_item_once_in_item_order(const std::filesystem::path& root) {
  std::set<int> seen;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".mbox") continue;
    int previous = -1;
    for (const auto& message : checker_json("read_mbox.py", entry.path().string())) {
      int number = -1;
      ASSERT_EQ(std::sscanf(message["body"].get<std::string>().c_str(), "Body of item %d.", &number), 1);
      EXPECT_GT(number, previous) << entry.path();
      previous = number;
      EXPECT_TRUE(seen.insert(number).second) << "item " << number << " twice";
    }
  }
  EXPECT_EQ(seen.size(), kItems);
}

ExportOptions with_workers(std::optional<std::size_t> workers, std::vector<std::uint32_t> ids = {}) {
  ExportOptions options;
  options.worker_threads = workers;
  if (!ids.empty()) options.item_ids = std::move(ids);
  return options;
}

TEST(ParallelExport, WorkerThreadsWriteWhatOneThreadWrites) {
  TestArchive archive;
  ArchiveSource& source = many_items(archive).open();
  // An id that is no item fails to read in the middle of the run.
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < kItems; ++i) {
    ids.push_back(item_nid(i));
    if (i == 100) ids.push_back(item_nid(kItems + 50));
  }

  for (const bool mbox : {false, true}) {
    SCOPED_TRACE(mbox ? "mbox" : "eml");
    ScratchFolder alone;
    auto one = export_items(source, alone.path(), mbox, with_workers(0, ids));
    ASSERT_TRUE(one.has_value()) << one.error();
    ASSERT_EQ(one->exported_items, kItems);
    ASSERT_EQ(one->failed_items, 1U);
    const auto expected = tree_of(alone.path());

    for (const std::size_t workers : {std::size_t{1}, std::size_t{4}, std::size_t{16}, std::size_t{64}}) {
      SCOPED_TRACE(fmt::format("{} worker threads", workers));
      ScratchFolder together;
      auto many = export_items(source, together.path(), mbox, with_workers(workers, ids));
      ASSERT_TRUE(many.has_value()) << many.error();
      EXPECT_EQ(many->exported_items, kItems);
      const auto actual = tree_of(together.path());
      ASSERT_EQ(actual.size(), expected.size());
      for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(actual.contains(name)) << name;
        std::string wanted = bytes;
        if (name == "export-report.json") {
          // The report names its detail files by their full paths.
          for (std::size_t at = wanted.find(alone.path().string()); at != std::string::npos;
               at = wanted.find(alone.path().string(), at + 1)) {
            wanted.replace(at, alone.path().string().size(), together.path().string());
          }
        }
        EXPECT_TRUE(actual.at(name) == wanted) << name << " differs";
      }
      expect_ledger_files_consistent(together.path());
      if (mbox) expect_each_item_once_in_item_order(together.path());
    }
  }
}

/// A body of about `bytes` bytes, in short lines.
std::string body_of(std::size_t bytes) {
  std::string body;
  for (std::size_t line = 0; body.size() < bytes; ++line) body += fmt::format("{:068}\r\n", line);
  return body;
}

// Items whose bodies add up to more than a run holds ahead of their turn, and the files are
// still those one thread writes:
// - EML: more than the exporter's thread holds read ahead, so it commits the oldest before it
//   reads on;
// - mbox: small messages that widen the workers' window, then a run of messages that together
//   pass what the workers may hold converted (some are converted again in their turn, and the
//   window narrows), then small ones again.
TEST(ParallelExport, ItemsWithLargeBodiesWriteWhatOneThreadWrites) {
  const struct {
    const char* name;
    bool mbox;
    std::uint32_t small_before, large, small_after;
    std::size_t large_body;
  } cases[] = {
      {"eml", false, 0, 24, 0, std::size_t{3} << 20},  // 72 MiB read ahead in all
      {"mbox", true, 300, 100, 100, 700 * 1024},       // 70 MiB converted ahead in all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string large_body = body_of(c.large_body);
    TestArchive archive;
    const std::uint32_t items = c.small_before + c.large + c.small_after;
    for (std::uint32_t i = 0; i < items; ++i) {
      const bool large = i >= c.small_before && i < c.small_before + c.large;
      archive.add_item(item_nid(i), simple_mail(fmt::format("Item {}", i),
                                                large ? large_body : fmt::format("Body of item {}.\r\n", i)));
    }
    ArchiveSource& source = archive.open();

    ScratchFolder alone;
    auto one = export_items(source, alone.path(), c.mbox, with_workers(0));
    ASSERT_TRUE(one.has_value()) << one.error();
    ScratchFolder together;
    auto many = export_items(source, together.path(), c.mbox, with_workers(c.mbox ? 4 : std::optional<std::size_t>()));
    ASSERT_TRUE(many.has_value()) << many.error();
    EXPECT_EQ(many->exported_items, items);
    EXPECT_EQ(many->failed_items, 0U);
    const auto expected = tree_of(alone.path());
    const auto actual = tree_of(together.path());
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      if (name == "export-report.json") continue;  // names its detail files by their full paths
      ASSERT_TRUE(actual.contains(name)) << name;
      EXPECT_TRUE(actual.at(name) == bytes) << name << " differs";
    }
  }
}

TEST(ParallelExport, WorkerThreadsLeaveTheArchivesProblemsInTheOrderOneThreadDoes) {
  TestArchive archive;
  pst_writer::FileImage image = many_items(archive).builder().build();
  // Some blocks' stored checksums are wrong: each read of one records a problem naming the
  // block, so the log shows the order in which the run read them, up to its limit of texts.
  constexpr std::size_t kEveryNthBlock = 37;
  std::size_t n = 0;
  for (const auto& [bid, place] : image.layout().blocks) {
    if (++n % kEveryNthBlock == 0) image.patch_block_trailer(bid, pst_writer::TrailerField::Crc, 0);
  }
  auto file = image.write_temp_file();
  ASSERT_TRUE(file) << file.error();

  for (const bool mbox : {false, true}) {
    SCOPED_TRACE(mbox ? "mbox" : "eml");
    std::vector<std::string> expected;
    for (const std::size_t workers : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
      SCOPED_TRACE(fmt::format("{} worker threads", workers));
      auto source = ArchiveSource::open(file->path());
      ASSERT_TRUE(source);
      ScratchFolder out;
      auto report = export_items(*source, out.path(), mbox, with_workers(workers));
      ASSERT_TRUE(report.has_value()) << report.error();
      const std::vector<std::string> problems = source->info().problems;
      if (workers == 0) {
        expected = problems;
        ASSERT_GT(expected.size(), 20U) << "too little damage was seen";
        ASSERT_LT(expected.size(), 200U) << "the log would keep only the first problems";
        continue;
      }
      EXPECT_EQ(problems, expected);
    }
  }
}

TEST(ParallelExport, CancelMidRunKeepsExactlyTheItemsRecordedBeforeIt) {
  TestArchive archive;
  ArchiveSource& source = many_items(archive).open();
  constexpr std::uint64_t kCancelAfter = 100;

  for (const bool mbox : {false, true}) {
    SCOPED_TRACE(mbox ? "mbox" : "eml");
    ScratchFolder out;
    ProgressRecorder recorder;
    ExportOptions options = recorder.options(kCancelAfter);
    options.worker_threads = 4;
    auto report = export_items(source, out.path(), mbox, options);
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(report->status, ExportStatus::Cancelled);
    EXPECT_EQ(report->exported_items, kCancelAfter);
    EXPECT_EQ(report->skipped_items, kItems - kCancelAfter);
    ASSERT_EQ(recorder.calls.size(), kCancelAfter + 1);
    for (std::uint64_t done = 0; done <= kCancelAfter; ++done) EXPECT_EQ(recorder.calls[done].done, done);
    EXPECT_EQ(csv_rows(out.path() / "manifest.csv").size(), kCancelAfter + 1);
    expect_ledger_files_consistent(out.path(), true);

    std::size_t messages = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
      EXPECT_FALSE(entry.path().extension() == ".partial") << entry.path();
      if (mbox && entry.path().extension() == ".mbox") {
        messages += checker_json("read_mbox.py", entry.path().string()).size();
      }
    }
    if (!mbox) messages = checker_json("read_eml_tree.py", out.path().string()).size();
    EXPECT_EQ(messages, kCancelAfter);
  }
}

// Descriptor limits that leave room for about as many archive readers as the most workers
// need, but not for as many files beside them, give fewer writers and every item its file.
// With a writer for each reader, files failed to open at some of these limits. Runs in a child
// process because of the limit.
TEST(ParallelExportDeathTest, ALowDescriptorLimitMakesFewerWritersNotFailedFiles) {
  TestArchive archive;
  ArchiveSource& source = many_items(archive).open();
  ScratchFolder out;
  const auto export_under_low_limits = [&] {
    const std::size_t open_now = open_descriptors();
    constexpr std::size_t kReadersOfTheMostWorkers = 65;
    bool whole = true;
    for (std::size_t room = 0; room <= 12; room += 2) {
      set_descriptor_limit(open_now + kReadersOfTheMostWorkers + room);
      auto report = export_items(source, out.path() / std::to_string(room), /*mbox=*/false, {});
      whole = whole && report.has_value() && report->exported_items == kItems && report->failed_items == 0;
    }
    std::_Exit(whole ? 0 : 1);
  };
  EXPECT_EXIT(export_under_low_limits(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace archive
