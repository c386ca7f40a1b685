// attachment_extraction_test.cpp - attachments extracted as files over archives built by the
// test writer; the files' digests checked by hashlib, the manifest read by csv, the report
// and ledger by json.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "archive/export/extract_attachments.hpp"
#include "bulk_test_support.hpp"
#include "pst_writer/messaging/declared_attachment.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using namespace archive::testing;
using pst_writer::Bytes;
namespace data = pst_writer::messaging::attachment_data;
namespace method = pst_writer::messaging::attach_method;
using Rows = std::vector<std::vector<std::string>>;

// Runs extract_attachments over small archives and compares what it leaves on disk with values
// worked out by hand. Each test adds message drafts to a TestArchive, opens it, extracts into a
// ScratchFolder and then looks at the written files, manifest.csv, the ledger files or the
// counters of the report. The cases cover naming, order, nested messages, blocked writes, wrong
// sizes, an empty selection and a cancelled run. The source is a reference obtained from the
// TestArchive, so the archive has to stay alive until the checks are done.
const std::string kInbox = "Top of Personal Folders/Inbox";

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Sets no filename, so the extractor has to make one from the position: attachment-001.bin, or
// attachment-001.PDF when the extension is .PDF.
pm::AttachmentDraft nameless(std::string_view content, std::optional<std::string> extension = std::nullopt) {
  pm::AttachmentDraft draft{.method = method::kByValue, .data = data::Binary{bytes_of(content)}};
  draft.extension = std::move(extension);
  return draft;
}

// Expected on disk as raw bytes with .ole.bin added to the name. Without a name the generated one
// is kept whole in front of it, which gives attachment-003.bin.ole.bin.
pm::AttachmentDraft ole(std::string_view content, std::optional<std::string> name = std::nullopt) {
  pm::AttachmentDraft draft{.method = method::kStorage, .data = data::Storage{bytes_of(content)}};
  draft.long_filename = std::move(name);
  return draft;
}

/// The hashlib digest of each written file, by path relative to the run's folder.
std::string digest(const nlohmann::json& hashes, const std::string& path) {
  // A const json object must not be indexed with a key it lacks. The text returned instead equals
  // no digest, so the row comparison fails and shows the path.
  if (!hashes.contains(path)) return "missing: " + path;
  return hashes[path]["sha256"].get<std::string>();
}

// Four items cover the outcomes: a message nested between two files, one attachment of each
// further kind, attachments that yield no file, and no attachments at all. The same ten
// attachments are then followed through the progress calls, the counters, the manifest and the
// records.
TEST(ExtractAttachments, WritesFilesFoldersRowsAndRecordsInOrder) {
  TestArchive archive;
  pm::MessageDraft inner = simple_mail("Inner note");
  inner.attachments.push_back(pm::AttachmentDraft::file("inner.txt", bytes_of("inner bytes")));
  pm::MessageDraft first = simple_mail("Re: Q3/Q4 plan?");
  first.attachments.push_back(nameless("first"));
  // Stands between two files on purpose: the file after it must be attachment-003, because the
  // number is the position among the attachments and not a count of files written.
  first.attachments.push_back(pm::AttachmentDraft::message(inner));
  first.attachments.push_back(nameless("third"));
  archive.add_item(item_nid(0), first);

  pm::MessageDraft kinds = simple_mail("Kinds");
  kinds.attachments.push_back(nameless("pdf bytes", ".PDF"));
  kinds.attachments.push_back(ole("drawing bytes", "Drawing"));
  kinds.attachments.push_back(ole("raw"));
  pm::AttachmentDraft link{.method = method::kByReference};
  link.long_pathname = "C:\\docs\\plan.docx";
  kinds.attachments.push_back(link);
  archive.add_item(item_nid(1), kinds);

  pm::MessageDraft nothing = simple_mail("Nothing to write");
  nothing.attachments.push_back(pm::AttachmentDraft{.method = method::kByReference});
  nothing.attachments.push_back(pm::AttachmentDraft::message(simple_mail("Empty inner")));
  archive.add_item(item_nid(2), nothing);
  archive.add_item(item_nid(3), simple_mail("No attachments"));
  ArchiveSource& source = archive.open();
  // Taken before the run and compared after it, to show that extraction leaves the archive file
  // unchanged.
  const Fingerprint before = fingerprint(source.path());

  ScratchFolder out;
  ProgressRecorder progress;
  const ExportOptions options = progress.options();
  auto report = extract_attachments(source, out.path(), options);
  ASSERT_TRUE(report.has_value()) << report.error();
  EXPECT_EQ(fingerprint(source.path()), before);
  expect_ledger_files_consistent(out.path());
  // Each entry is items done, items in all and attachments handled. The first item adds 4, its
  // nested inner.txt included, the second 4 and the third 2; the last has none, so the count stays
  // at 10.
  EXPECT_EQ(progress.calls, (std::vector<ExportProgress>{{0, 4, 0}, {1, 4, 4}, {2, 4, 8}, {3, 4, 10}, {4, 4, 10}}));
  EXPECT_EQ(report->format, "attachments");
  // Items count as exported only when a file was written: the third has two attachments but no
  // file, so it is skipped like the fourth.
  EXPECT_EQ(report->exported_items, 2U);
  EXPECT_EQ(report->skipped_items, 2U);
  // The four counters add up to the ten attachments: three nameless files and inner.txt are exact,
  // the two attached messages converted, the two storage objects raw, and the two links
  // unsupported.
  EXPECT_EQ(report->attachments.exact, 4U);
  EXPECT_EQ(report->attachments.converted, 2U);
  EXPECT_EQ(report->attachments.preserved_raw, 2U);
  EXPECT_EQ(report->attachments.unsupported, 2U);

  // The colon, the slash and the question mark of the subject each become an underscore, and the
  // number in front is the item's place in the run, starting at one.
  const std::string first_folder = kInbox + "/000001-Re_ Q3_Q4 plan_";
  const std::string kinds_folder = kInbox + "/000002-Kinds";
  const nlohmann::json hashes = checker_json("hash_tree.py", out.path().string());
  EXPECT_FALSE(std::filesystem::exists(out.path() / "Top of Personal Folders" / "Inbox" / "000003-Nothing to write"))
      << "no file, no folder";

  const std::string source_text = source.path().string();
  // The row of an attached message comes before the rows of its own attachments. Those carry the
  // inner subject and an empty folder, since the inner message lies in no folder of the archive.
  // The byte counts are the lengths of the contents, such as 11 for "inner bytes".
  const Rows expected = {
      {"source_archive", "folder", "subject", "attachment", "output_path", "status", "sha256", "bytes"},
      {source_text, kInbox, "Re: Q3/Q4 plan?", "", first_folder + "/attachment-001.bin", "extracted",
       digest(hashes, first_folder + "/attachment-001.bin"), "5"},
      {source_text, kInbox, "Re: Q3/Q4 plan?", "Inner note", "", "attached message", "", ""},
      {source_text, "", "Inner note", "inner.txt", first_folder + "/attached-02-Inner note/inner.txt", "extracted",
       digest(hashes, first_folder + "/attached-02-Inner note/inner.txt"), "11"},
      {source_text, kInbox, "Re: Q3/Q4 plan?", "", first_folder + "/attachment-003.bin", "extracted",
       digest(hashes, first_folder + "/attachment-003.bin"), "5"},
      {source_text, kInbox, "Kinds", "", kinds_folder + "/attachment-001.PDF", "extracted",
       digest(hashes, kinds_folder + "/attachment-001.PDF"), "9"},
      {source_text, kInbox, "Kinds", "Drawing", kinds_folder + "/Drawing.ole.bin", "raw bytes",
       digest(hashes, kinds_folder + "/Drawing.ole.bin"), "13"},
      {source_text, kInbox, "Kinds", "", kinds_folder + "/attachment-003.bin.ole.bin", "raw bytes",
       digest(hashes, kinds_folder + "/attachment-003.bin.ole.bin"), "3"},
      {source_text, kInbox, "Kinds", "", "", "no data", "", ""},
      {source_text, kInbox, "Nothing to write", "", "", "no data", "", ""},
      {source_text, kInbox, "Nothing to write", "Empty inner", "", "attached message", "", ""},
  };
  const Rows rows = csv_rows(out.path() / "manifest.csv");
  // Stops the test on a different row count, since the loop below indexes expected by the rows
  // that were read.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;

  const nlohmann::json json = report_json(out.path());
  const nlohmann::json& records = json["attachment_records"];
  ASSERT_EQ(records.size(), 10U);
  EXPECT_EQ(records[2]["item"], item_nid(0)) << "records inside attached messages name the top-level item";
  // Positions in the path start at zero: attachment 1 of the item, then attachment 0 inside it.
  // The folder for the same message counts from one and is called attached-02.
  EXPECT_EQ(records[2]["path"], (nlohmann::json{1, 0}));
  // Record 7 is the link in the second item: the first item takes records 0 to 3, and the file and
  // two storage objects before the link take 4 to 6.
  EXPECT_EQ(records[7]["detail"],
            "link to a file outside the archive (C:\\docs\\plan.docx); the archive holds no data for it");
  EXPECT_EQ(records[5]["detail"],
            "embedded Outlook object written as raw bytes (.ole.bin); its original form is not reconstructed");
  EXPECT_EQ(records[1]["detail"], "attached message; its own attachments were extracted");
}

// Each attachment's content holds its own index, so reading the file expected for it shows whether
// a later attachment was written over an earlier one.
TEST(ExtractAttachments, NoNameTheRunMakesLandsOnAFileItWrote) {
  // In the second case the repeated a.pdf has already taken "a (2).pdf", so the attachment really
  // called that becomes "a (2) (2).pdf". In the third, "a (2).pdf" is taken first and the repeated
  // a.pdf moves on to 3. The number goes before the last extension only; .profile has none once
  // its leading dot is replaced, so there it goes at the end.
  const struct {
    const char* what;
    // Names in the order they are attached; files[i] is where the content of names[i] is expected.
    std::vector<std::string> names;
    std::vector<std::string> files;
  } cases[] = {
      {"a repeated name is numbered", {"a.pdf", "a.pdf", "a.pdf"}, {"a.pdf", "a (2).pdf", "a (3).pdf"}},
      {"a generated name never replaces a real one",
       {"a.pdf", "a.pdf", "a (2).pdf"},
       {"a.pdf", "a (2).pdf", "a (2) (2).pdf"}},
      {"a real name taken first is skipped over", {"a (2).pdf", "a.pdf", "a.pdf"}, {"a (2).pdf", "a.pdf", "a (3).pdf"}},
      {"a partial file never truncates a real file", {"a.partial", "a.pdf"}, {"a.partial", "a.pdf"}},
      {"suffix rules",
       {"archive.tar.gz", "archive.tar.gz", ".profile", ".profile"},
       {"archive.tar.gz", "archive.tar (2).gz", "_profile", "_profile (2)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestArchive archive;
    pm::MessageDraft mail = simple_mail("Names");
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      mail.attachments.push_back(pm::AttachmentDraft::file(c.names[i], bytes_of(fmt::format("content {}", i))));
    }
    archive.add_item(item_nid(0), mail);
    ArchiveSource& source = archive.open();
    ScratchFolder out;
    auto report = extract_attachments(source, out.path(), {});
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(report->attachments.exact, c.names.size());
    const auto folder = out.path() / "Top of Personal Folders" / "Inbox" / "000001-Names";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    // Catches a leftover partial file as well as a lost one, which the content checks below would
    // not both show.
    EXPECT_EQ(files, c.files.size()) << "every attachment has a file of its own";
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      EXPECT_EQ(read_file(folder / c.files[i]), fmt::format("content {}", i)) << c.files[i];
    }
  }
}

// Windows drops a dot or space at the end of a folder name, so a name cut there would not match
// the folder on disk. A cut after 60 characters leaves the outer subject as 58 x's, a space and a
// dot; a cut after 40 leaves the inner one as 39 y's and a space. The expected names have lost
// those endings.
TEST(ExtractAttachments, CutSubjectsNeverEndFolderNamesInADotOrSpace) {
  TestArchive archive;
  pm::MessageDraft inner = simple_mail(std::string(39, 'y') + " tail");
  inner.attachments.push_back(pm::AttachmentDraft::file("in.txt", bytes_of("in")));
  pm::MessageDraft outer = simple_mail(std::string(58, 'x') + " . tail");
  outer.attachments.push_back(pm::AttachmentDraft::message(inner));
  archive.add_item(item_nid(0), outer);
  ArchiveSource& source = archive.open();
  ScratchFolder out;
  auto report = extract_attachments(source, out.path(), {});
  ASSERT_TRUE(report.has_value()) << report.error();
  const auto file = out.path() / "Top of Personal Folders" / "Inbox" / ("000001-" + std::string(58, 'x')) /
                    ("attached-01-" + std::string(39, 'y')) / "in.txt";
  EXPECT_EQ(read_file(file), "in");
}

// Separates an item that had files to write but lost them all from one that had nothing to write:
// the first must count as failed, the second as skipped.
TEST(ExtractAttachments, AnItemWhoseEveryFileFailedIsFailedNotSkipped) {
  TestArchive archive;
  pm::MessageDraft mail = simple_mail("Blocked");
  mail.attachments.push_back(pm::AttachmentDraft::file("a.txt", bytes_of("a")));
  mail.attachments.push_back(pm::AttachmentDraft::file("b.txt", bytes_of("b")));
  archive.add_item(item_nid(0), mail);
  ArchiveSource& source = archive.open();
  ScratchFolder out;
  std::filesystem::create_directories(out.path() / "Top of Personal Folders" / "Inbox");
  // A regular file with the name of the item's folder keeps that folder from being created, so
  // both attachments fail for the same reason.
  write_text_file(out.path() / "Top of Personal Folders" / "Inbox" / "000001-Blocked", "a file in the way");
  auto report = extract_attachments(source, out.path(), {});
  ASSERT_TRUE(report.has_value()) << report.error();
  EXPECT_EQ(report->failed_items, 1U);
  EXPECT_EQ(report->skipped_items, 0U);
  EXPECT_EQ(report->attachments.failed, 2U);
  expect_ledger_files_consistent(out.path());
  const std::vector<std::string> items = lines_of(read_file(out.path() / "items.jsonl"));
  ASSERT_EQ(items.size(), 1U);
  EXPECT_NE(items[0].find("none of the item's attachment files could be written: "), std::string::npos) << items[0];
  const Rows rows = csv_rows(out.path() / "manifest.csv");
  // The header and one row for each of the two attachments: a failed write keeps its row.
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[1][5], "failed");
}

TEST(ExtractAttachments, ASizeMismatchCountsAllTheDataAndLeavesNoFile) {
  // The declared size is 100 in both: the short data holds one block of 60 bytes, the long
  // one three, which the write stops short of but the count does not.
  const struct {
    const char* name;
    std::size_t blocks;
    std::string detail;
  } cases[] = {
      {"short.bin", 1, "the archive declares 100 bytes but 60 could be read"},
      {"long.bin", 3, "the archive declares 100 bytes but 180 could be read"},
  };
  TestArchive archive;
  pm::MessageDraft mail = simple_mail("Mismatch");
  std::uint32_t position = 0;
  for (const auto& c : cases) {
    // Blocks of 60 bytes against a declared size of 100: one block falls short at 60, and three
    // give 180, which the message must state in full although writing stops earlier.
    pm::add_declared_attachment(archive.builder(), mail, ++position, c.name,
                                std::vector<Bytes>(c.blocks, Bytes(60, 'x')), 100);
  }
  archive.add_item(item_nid(0), mail);
  ArchiveSource& source = archive.open();
  ScratchFolder out;
  auto report = extract_attachments(source, out.path(), {});
  ASSERT_TRUE(report.has_value()) << report.error();
  EXPECT_EQ(report->attachments.failed, 2U);
  expect_ledger_files_consistent(out.path());
  const Rows rows = csv_rows(out.path() / "manifest.csv");
  ASSERT_EQ(rows.size(), 3U);
  const std::string records = read_file(out.path() / "attachments.jsonl");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Row 0 is the header, so the row of case i is i + 1; column 5 holds the status.
    EXPECT_EQ(rows[i + 1][5], "failed");
    EXPECT_NE(records.find(cases[i].detail), std::string::npos) << records;
  }
  // Neither the files nor their partial files are left behind.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
    // The manifest, report and ledger files lie directly in the run's folder and are allowed; a
    // regular file any deeper would be an attachment or a partial one.
    EXPECT_FALSE(entry.is_regular_file() && entry.path().parent_path() != out.path()) << entry.path();
  }
}

TEST(ExtractAttachments, CancelAndEmptyListsCloseTheRunNormally) {
  TestArchive archive;
  pm::MessageDraft mail = simple_mail("With file");
  mail.attachments.push_back(pm::AttachmentDraft::file("a.txt", bytes_of("a")));
  archive.add_item(item_nid(0), mail);
  archive.add_item(item_nid(1), mail);
  archive.add_item(item_nid(2), mail);
  ArchiveSource& source = archive.open();
  {
    SCOPED_TRACE("empty");
    ScratchFolder out;
    ProgressRecorder never;
    ExportOptions options = never.options();
    // A list that is set but empty selects no items, whereas leaving it unset takes the whole
    // archive, as the other tests do.
    options.item_ids = std::vector<std::uint32_t>{};
    auto report = extract_attachments(source, out.path(), options);
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(read_file(out.path() / "manifest.csv"),
              "source_archive,folder,subject,attachment,output_path,status,sha256,bytes\n");
    // Progress is reported once even when there is nothing to do, so a listener still hears of the
    // run.
    EXPECT_EQ(never.calls, (std::vector<ExportProgress>{{0, 0, 0}}));
  }
  {
    SCOPED_TRACE("cancelled after one item");
    ScratchFolder out;
    ProgressRecorder after_one;
    auto report = extract_attachments(source, out.path(), after_one.options(1));
    // A cancelled run still returns a report; the cancellation shows in its status and not as an
    // error.
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(report->status, ExportStatus::Cancelled);
    EXPECT_EQ(report->exported_items, 1U);
    // The two items the run never reached are counted as skipped, so the counters still add up to
    // three.
    EXPECT_EQ(report->skipped_items, 2U);
    EXPECT_EQ(after_one.calls, (std::vector<ExportProgress>{{0, 3, 0}, {1, 3, 1}}));
    // The header and the single attachment of the one item that was finished.
    EXPECT_EQ(csv_rows(out.path() / "manifest.csv").size(), 2U);
    expect_ledger_files_consistent(out.path(), true);
  }
}

}  // namespace
}  // namespace archive
