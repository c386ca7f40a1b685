// mbox_export_test.cpp - the bulk mbox export read back by Python's mailbox module, with the
// manifest's digests checked against hashlib over the EML writer's own bytes.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cstdlib>

#include "archive/export/eml/source_streamer.hpp"
#include "archive/export/eml/write_eml.hpp"
#include "archive/export/export_items.hpp"
#include "archive/io/vector_sink.hpp"
#include "bulk_test_support.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using namespace archive::testing;

TEST(MboxExport, OneFilePerFolderThatPythonMailboxReadsBack) {
  TestArchive archive;
  pm::write_folder(archive.builder(), {.nid = kSent, .parent = kTopFolder, .display_name = "Sent"});
  // Two siblings whose names become equal once made safe share one file.
  const std::uint32_t colon = pw::make_nid(0x02, 0x404);
  const std::uint32_t question = pw::make_nid(0x02, 0x405);
  pm::write_folder(archive.builder(), {.nid = colon, .parent = kTopFolder, .display_name = "A:B"});
  pm::write_folder(archive.builder(), {.nid = question, .parent = kTopFolder, .display_name = "A?B"});
  archive.add_item(item_nid(0), simple_mail("First", "From the start.\r\nline two\r\n"));
  pm::MessageDraft no_time = simple_mail("No time");
  no_time.submit_time.reset();
  no_time.sender = {.name = "Only A Name"};
  archive.add_item(item_nid(1), no_time);
  archive.add_item(item_nid(2), simple_mail("Sent one"), kSent);
  archive.add_item(item_nid(3), simple_mail("In colon"), colon);
  archive.add_item(item_nid(4), simple_mail("In question"), question);
  archive.add_item(item_nid(5), simple_mail("At the root"), pw::well_known_nid::kRootFolder);
  ArchiveSource& source = archive.open();
  const Fingerprint before = fingerprint(source.path());

  ScratchFolder out;
  const auto top = out.path() / "Top of Personal Folders";
  std::filesystem::create_directories(top);
  write_text_file(top / "Inbox.mbox", "an older export that must be truncated\n");
  auto report = export_items(source, out.path(), true, {});
  ASSERT_TRUE(report.has_value()) << report.error();
  EXPECT_EQ(fingerprint(source.path()), before);
  EXPECT_EQ(report->format, "mbox");
  EXPECT_EQ(report->exported_items, 6U);
  expect_ledger_files_consistent(out.path());

  const struct {
    std::filesystem::path file;
    std::vector<std::string> subjects;
    std::vector<std::string> froms;
  } boxes[] = {
      {top / "Inbox.mbox",
       {"First", "No time"},
       {"ann@example.com Sat Jun 18 04:26:40 2022", "MAILER-DAEMON Thu Jan  1 00:00:00 1970"}},
      {top / "Sent.mbox", {"Sent one"}, {}},
      {top / "A_B.mbox", {"In colon", "In question"}, {}},
      {out.path() / "(root).mbox", {"At the root"}, {}},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.file.string());
    const nlohmann::json messages = checker_json("read_mbox.py", box.file.string());
    ASSERT_EQ(messages.size(), box.subjects.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      EXPECT_EQ(messages[i]["subject"], box.subjects[i]);
      EXPECT_EQ(messages[i]["defects"].size(), 0U) << messages[i]["defects"].dump();
      if (i < box.froms.size()) {
        EXPECT_EQ(messages[i]["from"], box.froms[i]);
      }
    }
  }
  const nlohmann::json inbox = checker_json("read_mbox.py", (top / "Inbox.mbox").string());
  EXPECT_EQ(inbox[0]["body"], ">From the start.\nline two") << "mboxrd quoting, line feeds only";

  // The manifest's digest is that of the message as the EML writer made it, hashed by Python.
  const auto rows = csv_rows(out.path() / "manifest.csv");
  ASSERT_EQ(rows.size(), 7U);
  ScratchFolder written;
  SourceStreamer streamer(source);
  for (std::size_t i = 0; i < 6; ++i) {
    auto item = source.read_item(item_nid(static_cast<std::uint32_t>(i)));
    ASSERT_TRUE(item.has_value());
    VectorSink sink;
    ASSERT_TRUE(write_eml(*item, streamer, (std::uint64_t{item->nid} << 20) | i, sink).outcome.has_value());
    write_text_file(written.path() / fmt::format("{}.eml", i), std::string(sink.text()));
  }
  const nlohmann::json hashes = checker_json("hash_tree.py", written.path().string());
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i + 1][9], hashes[fmt::format("{}.eml", i)]["sha256"]);
  }
  EXPECT_EQ(rows[1][7], "Top of Personal Folders/Inbox.mbox");
  EXPECT_EQ(rows[2][3], "") << "no time, no date";
  EXPECT_EQ(rows[2][4], "Only A Name");
  EXPECT_EQ(rows[6][7], "(root).mbox");

  ASSERT_EQ(report->warnings_by_code.count("MBOX_SEPARATOR_DATE"), 1U);
  EXPECT_EQ(report->warnings_by_code.at("MBOX_SEPARATOR_DATE"), 1U);
}

constexpr std::uint32_t kManyFolders = 300;

/// kManyFolders folders and two items in each; the items alternate between folders, so in node id
/// order every folder is met twice, far apart.
TestArchive& two_items_in_many_folders(TestArchive& archive) {
  for (std::uint32_t f = 0; f < kManyFolders; ++f) {
    pm::write_folder(
        archive.builder(),
        {.nid = pw::make_nid(0x02, 0x500 + f), .parent = kTopFolder, .display_name = fmt::format("F{:03}", f)});
  }
  for (std::uint32_t i = 0; i < 2 * kManyFolders; ++i) {
    archive.add_item(item_nid(i), simple_mail(fmt::format("Item {}", i)), pw::make_nid(0x02, 0x500 + i % kManyFolders));
  }
  return archive;
}

// Thousands of folders must not run the process out of descriptors: files beyond the bound are
// closed and reopened for appending, and each is still truncated only once.
TEST(MboxExport, ManyFoldersKeepABoundedNumberOfFilesOpen) {
  TestArchive archive;
  ArchiveSource& source = two_items_in_many_folders(archive).open();

  ScratchFolder out;
  std::filesystem::create_directories(out.path() / "Top of Personal Folders");
  write_text_file(out.path() / "Top of Personal Folders" / "F007.mbox", "stale\n");
  const std::size_t at_start = open_descriptors();
  std::size_t most = 0;
  ExportOptions options;
  options.progress = [&most](const ExportProgress&) { most = std::max(most, open_descriptors()); };
  auto report = export_items(source, out.path(), true, options);
  ASSERT_TRUE(report.has_value()) << report.error();
  EXPECT_EQ(report->exported_items, 2 * kManyFolders);
  EXPECT_EQ(report->failed_items, 0U);
  EXPECT_LE(most, at_start + 256 + 8) << "at most 256 mbox files open at once";

  const nlohmann::json hashes = checker_json("hash_tree.py", out.path().string());
  std::size_t boxes = 0;
  for (const auto& [path, entry] : hashes.items()) boxes += path.ends_with(".mbox") ? 1U : 0U;
  EXPECT_EQ(boxes, kManyFolders);
  for (const std::uint32_t f : {0U, 7U, 299U}) {
    SCOPED_TRACE(f);
    const nlohmann::json messages =
        checker_json("read_mbox.py", (out.path() / "Top of Personal Folders" / fmt::format("F{:03}.mbox", f)).string());
    ASSERT_EQ(messages.size(), 2U) << "both messages, in order, and nothing older";
    EXPECT_EQ(messages[0]["subject"], fmt::format("Item {}", f));
    EXPECT_EQ(messages[1]["subject"], fmt::format("Item {}", f + kManyFolders));
  }
}

// Under a descriptor limit lower than the files the table would keep open, fewer stay open and
// every item still reaches its file. Runs in a child process because of the limit.
TEST(MboxExportDeathTest, ALowDescriptorLimitKeepsFewerFilesOpenNotFailedItems) {
  TestArchive archive;
  ArchiveSource& source = two_items_in_many_folders(archive).open();
  ScratchFolder out;
  const auto export_under_a_low_limit = [&] {
    set_descriptor_limit(open_descriptors() + 64);
    auto report = export_items(source, out.path(), true, {});
    const bool whole = report.has_value() && report->exported_items == 2 * kManyFolders && report->failed_items == 0;
    std::_Exit(whole ? 0 : 1);
  };
  EXPECT_EXIT(export_under_a_low_limit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace archive
