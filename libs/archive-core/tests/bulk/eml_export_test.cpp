// eml_export_test.cpp - the bulk EML export over archives built by the test writer, every
// output read back by Python: the files by email, the manifest by csv, the digests by hashlib,
// the report and ledger by json.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "archive/export/export_items.hpp"
#include "archive/mime/item_time.hpp"
#include "bulk_test_support.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using namespace archive::testing;
using Rows = std::vector<std::vector<std::string>>;

// The manifest's columns in file order. The tests address cells by position, so a moved column
// shifts their indexes: 7 is output_path, 8 is status and 9 is sha256.
constexpr std::string_view kHeader[] = {"source_archive", "folder",      "message_id", "date",  "from", "to",
                                        "subject",        "output_path", "status",     "sha256"};
const std::string kInboxPath = "Top of Personal Folders/Inbox";

std::vector<std::string> header_row() { return {std::begin(kHeader), std::end(kHeader)}; }

// Exports four mails that each strain a different rule, then compares the files and the manifest
// by index: paths[i], files[i] and rows[i + 1] all concern item i, the manifest having its header
// in row 0.
TEST(EmlExport, WritesOneFilePerItemThatPythonReadsBack) {
  TestArchive archive;
  pm::write_folder(archive.builder(), {.nid = kSent, .parent = kTopFolder, .display_name = "Sent"});
  archive.add_item(item_nid(0), simple_mail("Hello", "First body.\r\n"));
  // The colon, slashes and question mark must become underscores in the file name yet survive in
  // the Subject header. The body line starting with "From " must come back without the ">" that
  // the mbox export puts before it.
  pm::MessageDraft plan = simple_mail("Re: Q3/Q4 plan?", "Second body.\r\nFrom the start.\r\n");
  plan.internet_message_id = "<plan@example.com>";
  archive.add_item(item_nid(1), plan);
  pm::MessageDraft nameless = simple_mail("", "Third body.\r\n");
  // Resetting the subject leaves it absent, not empty: the file is named "(no subject)", the
  // parsed mail has a null subject and the manifest cell is empty.
  nameless.subject.reset();
  nameless.sender = {.name = "Only A Name"};
  nameless.submit_time.reset();
  // With the submit time gone, this is the only time left for the date column. It differs from the
  // 133... value of the other mails, so the row shows which one was used.
  nameless.delivery_time = 132'000'000'000'000'000ULL;
  archive.add_item(item_nid(2), nameless);
  // Longer than a file name may carry: the 120 characters are cut to 80 in the expected name. It
  // sits in a second folder, yet its number goes on to 000004, as numbering runs across the whole
  // export.
  archive.add_item(item_nid(3), simple_mail(std::string(120, 'x'), "Fourth body.\r\n"), kSent);
  ArchiveSource& source = archive.open();
  const Fingerprint before = fingerprint(source.path());

  ScratchFolder out;
  ProgressRecorder progress;
  const ExportOptions options = progress.options();
  // Neither "new" nor "folder" exists yet, so the run has to create both levels. The false
  // argument selects EML files rather than mbox.
  auto report = export_items(source, out.path() / "new" / "folder", false, options);
  ASSERT_TRUE(report.has_value()) << report.error();
  const std::filesystem::path destination = out.path() / "new" / "folder";
  EXPECT_EQ(fingerprint(source.path()), before) << "the archive's bytes and time are unchanged";

  EXPECT_EQ(report->format, "eml");
  EXPECT_EQ(report->exported_items, 4U);
  EXPECT_EQ(report->failed_items, 0U);
  expect_ledger_files_consistent(destination);
  // One call comes before the first item and one after each item, so four items give five calls,
  // with done running from 0 to 4.
  EXPECT_EQ(progress.calls, (std::vector<ExportProgress>{{0, 4, 0}, {1, 4, 0}, {2, 4, 0}, {3, 4, 0}, {4, 4, 0}}));

  const nlohmann::json files = checker_json("read_eml_tree.py", destination.string());
  const std::string long_name = "000004-" + std::string(80, 'x') + ".eml";
  const std::vector<std::string> paths = {kInboxPath + "/000001-Hello.eml", kInboxPath + "/000002-Re_ Q3_Q4 plan_.eml",
                                          kInboxPath + "/000003-(no subject).eml",
                                          "Top of Personal Folders/Sent/" + long_name};
  // Bodies as the checker returns them: CRLF has become a single line feed and the final line end
  // is gone.
  const std::vector<std::string> bodies = {"First body.", "Second body.\nFrom the start.", "Third body.",
                                           "Fourth body."};
  // An ASSERT, because the loop below indexes four entries.
  ASSERT_EQ(files.size(), 4U) << files.dump();
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(files[i]["path"], paths[i]);
    EXPECT_EQ(files[i]["body"], bodies[i]);
    EXPECT_EQ(files[i]["defects"].size(), 0U) << files[i]["defects"].dump();
    EXPECT_EQ(files[i]["bare_line_ends"], 0);
  }
  EXPECT_EQ(files[1]["subject"], "Re: Q3/Q4 plan?");
  EXPECT_TRUE(files[2]["subject"].is_null());

  const Rows rows = csv_rows(destination / "manifest.csv");
  ASSERT_EQ(rows.size(), 5U);
  EXPECT_EQ(rows[0], header_row());
  const std::string source_text = source.path().string();
  const std::string date = format_iso_utc(133'000'000'000'000'000LL);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(rows[i + 1].size(), 10U);
    EXPECT_EQ(rows[i + 1][0], source_text);
    EXPECT_EQ(rows[i + 1][7], paths[i]);
    EXPECT_EQ(rows[i + 1][8], "exported");
    EXPECT_EQ(rows[i + 1][9], files[i]["sha256"]) << "the digest is that of the file's bytes";
  }
  // The digest cell is compared with itself just to complete the row; the loop above has already
  // checked it against the file.
  EXPECT_EQ(rows[1], (std::vector<std::string>{source_text, kInboxPath, "", date, "ann@example.com", "bob@example.com",
                                               "Hello", paths[0], "exported", rows[1][9]}));
  EXPECT_EQ(rows[2][2], "<plan@example.com>");
  EXPECT_EQ(rows[3][3], format_iso_utc(132'000'000'000'000'000LL)) << "the delivery time stands in";
  EXPECT_EQ(rows[3][4], "Only A Name");
  EXPECT_EQ(rows[3][6], "");
  EXPECT_EQ(rows[4][1], "Top of Personal Folders/Sent");

  // No name in the finished tree, at any depth, may still contain ".partial".
  const nlohmann::json hashes = checker_json("hash_tree.py", destination.string());
  for (const auto& [path, entry] : hashes.items()) EXPECT_EQ(path.find(".partial"), std::string::npos) << path;
}

// Requests one item that cannot be written, one that does not exist, one good item and a repeat,
// in that order, and expects the run to succeed as a whole with the two failures recorded.
TEST(EmlExport, FailedReadsFailedOutputsAndRepeatsKeepTheRunGoing) {
  TestArchive archive;
  pm::write_folder(archive.builder(), {.nid = kSent, .parent = kTopFolder, .display_name = "Sent"});
  archive.add_item(item_nid(0), simple_mail("Kept"));
  pm::MessageDraft blocked = simple_mail("Blocked");
  blocked.attachments.push_back(pm::AttachmentDraft::file("a.txt", pst_writer::Bytes{'a', 'b'}));
  archive.add_item(item_nid(1), blocked, kSent);
  ArchiveSource& source = archive.open();

  ScratchFolder out;
  // A file where the Sent folder would go fails only the items that go there.
  std::filesystem::create_directories(out.path() / "Top of Personal Folders");
  write_text_file(out.path() / "Top of Personal Folders" / "Sent", "in the way");
  constexpr std::uint32_t kMissing = 0x7FFFFFE4;
  ExportOptions options;
  // The list is deliberately not in node id order: the manifest rows below follow the order of the
  // list, not that of the archive.
  options.item_ids = std::vector<std::uint32_t>{item_nid(1), kMissing, item_nid(0), item_nid(1)};
  auto report = export_items(source, out.path(), false, options);
  ASSERT_TRUE(report.has_value()) << report.error();
  expect_ledger_files_consistent(out.path());

  // Four ids less the repeat make three source items: one exported and two failed.
  EXPECT_EQ(report->source_items, 3U);
  EXPECT_EQ(report->exported_items, 1U);
  EXPECT_EQ(report->failed_items, 2U);
  EXPECT_EQ(report->attachments.total, 1U) << "the blocked item's attachment record is still kept";
  const Rows rows = csv_rows(out.path() / "manifest.csv");
  ASSERT_EQ(rows.size(), 4U) << "the repeated id is exported once";
  const std::string source_text = source.path().string();
  // This item was read but not written, so its folder and subject are known; message id, date,
  // sender and recipients stay empty although the mail has a sender and a recipient.
  EXPECT_EQ(rows[1], (std::vector<std::string>{source_text, "Top of Personal Folders/Sent", "", "", "", "", "Blocked",
                                               "", "failed", ""}));
  // An item that could not be read has no folder or subject to report, just the archive and the
  // status.
  EXPECT_EQ(rows[2], (std::vector<std::string>{source_text, "", "", "", "", "", "", "", "failed", ""}));
  EXPECT_EQ(rows[3][8], "exported");
  // Failed items use up their numbers: the good item is third in the list and so gets 000003,
  // though it is the only file written.
  EXPECT_EQ(rows[3][7], "Top of Personal Folders/Inbox/000003-Kept.eml");
  // The field forms: quoted empty texts in a write-failed row, nothing in a read-failed one.
  const std::vector<std::string> raw = lines_of(read_file(out.path() / "manifest.csv"));
  // Compare the raw lines, since a CSV reader returns the same empty string for a quoted and an
  // unquoted empty field.
  ASSERT_EQ(raw.size(), 4U);
  EXPECT_EQ(raw[2], fmt::format("\"{}\",\"\",,,,,,,failed,", source_text));
  EXPECT_TRUE(raw[1].ends_with(",,,,,\"Blocked\",,failed,")) << raw[1];

  const nlohmann::json json = report_json(out.path());
  // Without this flag the test would pass even if the report had no entry for the missing id, as
  // the loop would then check nothing.
  bool read_failure = false;
  for (const auto& failure : json["failures"]) {
    if (failure["item"] == kMissing) {
      read_failure = true;
      EXPECT_EQ(failure["detail"], "could not read item: item 0x7FFFFFE4 is not in this archive");
    }
    if (failure["item"] == item_nid(1)) {
      EXPECT_TRUE(failure["detail"].get<std::string>().starts_with("could not write output: ")) << failure.dump();
    }
  }
  EXPECT_TRUE(read_failure);
}

// Four runs over one opened archive of five items, each with its own output folder and recorder.
// The fingerprint is compared once at the end and so covers all four.
TEST(EmlExport, CancelAndEmptyListsCloseTheRunNormally) {
  TestArchive archive;
  for (std::uint32_t i = 0; i < 5; ++i) archive.add_item(item_nid(i), simple_mail(fmt::format("Item {}", i)));
  ArchiveSource& source = archive.open();
  const Fingerprint before = fingerprint(source.path());

  {
    SCOPED_TRACE("an empty list");
    ScratchFolder out;
    ProgressRecorder never;
    ExportOptions options = never.options();
    // An empty list differs from an unset one: it selects no items, while the runs below leave
    // item_ids unset and get all five.
    options.item_ids = std::vector<std::uint32_t>{};
    auto report = export_items(source, out.path(), false, options);
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(read_file(out.path() / "manifest.csv"),
              "source_archive,folder,message_id,date,from,to,subject,output_path,status,sha256\n");
    // Even with nothing to do, progress is reported once, as 0 of 0.
    EXPECT_EQ(never.calls, (std::vector<ExportProgress>{{0, 0, 0}}));
    EXPECT_EQ(report->status, ExportStatus::Complete);
    expect_ledger_files_consistent(out.path());
  }
  {
    SCOPED_TRACE("cancelled before the first item");
    ScratchFolder out;
    ProgressRecorder at_once;
    // Raised before the run starts, so the first progress call still happens but no item is begun.
    at_once.flag->store(true);
    auto report = export_items(source, out.path(), false, at_once.options());
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(lines_of(read_file(out.path() / "manifest.csv")).size(), 1U);
    EXPECT_EQ(at_once.calls, (std::vector<ExportProgress>{{0, 5, 0}}));
    EXPECT_EQ(report->status, ExportStatus::Cancelled);
    // Items never reached count as skipped and get no manifest row: just the header line is there.
    EXPECT_EQ(report->skipped_items, 5U);
    expect_ledger_files_consistent(out.path(), true);
  }
  {
    SCOPED_TRACE("cancelled after two items");
    ScratchFolder out;
    ProgressRecorder after_two;
    // The flag goes up inside the call that reports two items done. Calls for 0, 1 and 2 make
    // three; the third item is not begun, leaving 2 exported and 3 skipped.
    auto report = export_items(source, out.path(), false, after_two.options(2));
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(report->status, ExportStatus::Cancelled);
    EXPECT_EQ(report->exported_items, 2U);
    EXPECT_EQ(report->skipped_items, 3U);
    EXPECT_EQ(after_two.calls.size(), 3U);
    // The header and the two exported items.
    EXPECT_EQ(csv_rows(out.path() / "manifest.csv").size(), 3U);
    EXPECT_EQ(checker_json("read_eml_tree.py", out.path().string()).size(), 2U);
    expect_ledger_files_consistent(out.path(), true);
    const nlohmann::json json = report_json(out.path());
    EXPECT_EQ(json["status"], "Cancelled");
  }
  {
    SCOPED_TRACE("a cancel after the last item is not seen");
    ScratchFolder out;
    ProgressRecorder after_all;
    // The flag is raised in the call for the fifth and last item. As no item remains to be
    // stopped, the run must not count as cancelled.
    auto report = export_items(source, out.path(), false, after_all.options(5));
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_NE(report->status, ExportStatus::Cancelled);
    EXPECT_EQ(report->exported_items, 5U);
  }
  EXPECT_EQ(fingerprint(source.path()), before);
}

// Plants stale files under the exact names the run will produce, then checks that both were
// replaced.
TEST(EmlExport, ReplacesEarlierFilesOfTheSameNames) {
  TestArchive archive;
  archive.add_item(item_nid(0), simple_mail("Hello"));
  ArchiveSource& source = archive.open();
  ScratchFolder out;
  // Must match the name the exporter builds from the folder path, the number 1 and the subject;
  // otherwise the run would write beside this file and replace nothing.
  const auto eml = out.path() / "Top of Personal Folders" / "Inbox" / "000001-Hello.eml";
  std::filesystem::create_directories(eml.parent_path());
  write_text_file(eml, "old");
  write_text_file(out.path() / "manifest.csv", "old");
  // A destination written with a final separator names the same folder.
  auto report = export_items(source, out.path().string() + "/", false, {});
  ASSERT_TRUE(report.has_value()) << report.error();
  EXPECT_NE(read_file(eml), "old");
  const auto rows = csv_rows(out.path() / "manifest.csv");
  // A header and one item: the manifest was started afresh, not appended to the old text.
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[1][7], "Top of Personal Folders/Inbox/000001-Hello.eml");
}

}  // namespace
}  // namespace archive
