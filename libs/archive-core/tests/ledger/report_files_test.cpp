// report_files_test.cpp - the byte form of export-report.json and of the detail lines, and
// both read back by Python's json module.
#include "archive/ledger/report_writer.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/export/partial_file.hpp"
#include "archive/ledger/export_ledger.hpp"
#include "json_escape_cases.hpp"
#include "python_checker.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using testing::lines_of;
using testing::read_file;
using testing::run_checker;
using testing::ScratchFolder;

// Returns the report as text for comparison. The 128 bytes reserved are fewer than even an empty
// report needs, so the writer has to grow the buffer while it works.
std::string report_text(const ExportReport& report) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(128);
  const auto written = write_report(report, bytes);
  EXPECT_TRUE(written.has_value());
  return {bytes.begin(), bytes.end()};
}

// Puts the report beside the detail files under the name the Python checker looks for. It has to
// run before run_checker. A failed ASSERT leaves only this helper, so the caller goes on and its
// later checks fail too.
void save_report(const ExportReport& report, const std::filesystem::path& folder) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(write_report(report, bytes).has_value());
  ASSERT_TRUE(write_file_via_partial(folder / "export-report.json", bytes).has_value());
}

// Fixes the order of the keys, the indent of two spaces and the form of empty containers, which
// stay on one line as {} or []. Nothing follows the last brace, not even a line break.
TEST(WriteReport, WritesAnEmptyRunByteForByte) {
  ExportReport report;
  report.format = "eml";
  report.source_archive = "C:\\Mail\\a.pst";
  const std::filesystem::path windows_folder = "C:\\Out";  // one component here; only its text matters
  report.detail_files = {windows_folder.string() + "\\items.jsonl", windows_folder.string() + "\\attachments.jsonl",
                         windows_folder.string() + "\\notices.jsonl"};
  // The raw string holds the bytes as written, so each single backslash of the paths set above
  // appears doubled, as JSON requires.
  const std::string expected = R"({
  "format": "eml",
  "source_archive": "C:\\Mail\\a.pst",
  "source_items": 0,
  "exported_items": 0,
  "failed_items": 0,
  "skipped_items": 0,
  "associated_items_not_exported": 0,
  "attachments": {
    "total": 0,
    "exact": 0,
    "converted": 0,
    "preserved_raw": 0,
    "unsupported": 0,
    "failed": 0
  },
  "body_origins": {},
  "conversions": 0,
  "warnings_total": 0,
  "failures_total": 0,
  "warnings_by_code": {},
  "failures_by_code": {},
  "source_problems": 0,
  "status": "Complete",
  "warnings": [],
  "failures": [],
  "attachment_records": [],
  "items": {},
  "detail_files": {
    "items": "C:\\Out\\items.jsonl",
    "attachments": "C:\\Out\\attachments.jsonl",
    "notices": "C:\\Out\\notices.jsonl"
  }
})";
  EXPECT_EQ(report_text(report), expected);
}

// Fills one entry in each kind of nested value and looks for fragments, with the indent included,
// so that a wrong depth or a missing comma fails the test.
TEST(WriteReport, NestsListsAndAppendsToTheBuffer) {
  ExportReport report;
  report.status = ExportStatus::CompleteWithWarnings;
  report.warnings = {Notice{std::nullopt, "NO_DATE", "d"}};
  AttachmentRecord record;
  record.item = 4;
  record.path = {0, 2};
  record.method = 5;
  record.outcome = AttachmentOutcome::Converted;
  record.inline_referenced = true;
  report.attachment_records = {record};
  report.warnings_by_code = {{"NO_DATE", 1}};

  // The buffer starts with one byte that is not part of the report; the writer must append after
  // it rather than clear it.
  std::vector<std::uint8_t> bytes = {'>'};
  ASSERT_TRUE(write_report(report, bytes).has_value());
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_TRUE(text.starts_with(">{\n  \"format\": \"\",\n")) << "appended after what the buffer held";
  EXPECT_NE(text.find("  \"warnings_by_code\": {\n    \"NO_DATE\": 1\n  },\n"), std::string::npos);
  EXPECT_NE(text.find("  \"status\": \"CompleteWithWarnings\",\n"), std::string::npos);
  // A notice without an item writes null and keeps the key, so each entry has the same keys.
  EXPECT_NE(text.find("  \"warnings\": [\n    {\n      \"item\": null,\n      \"code\": \"NO_DATE\",\n"
                      "      \"detail\": \"d\"\n    }\n  ],\n"),
            std::string::npos);
  // Even a list of plain numbers is spread over lines, one index each.
  EXPECT_NE(text.find("      \"path\": [\n        0,\n        2\n      ],\n      \"name\": null,\n"
                      "      \"method\": 5,\n      \"outcome\": \"Converted\",\n"),
            std::string::npos);
  EXPECT_NE(text.find("      \"inline_referenced\": true\n    }\n  ],\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n  }\n}"));
}

// The byte FF never occurs in UTF-8. A path that cannot be put into JSON exactly is refused,
// whereas the texts of notices may hold ill-formed bytes, as the escape table test shows.
TEST(WriteReport, RefusesADetailPathWithoutUtf8Form) {
  ExportReport report;
  report.detail_files.notices = std::filesystem::path("/out/\xff/notices.jsonl");
  std::vector<std::uint8_t> bytes = {'x'};
  const auto written = write_report(report, bytes);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "path contains invalid UTF-8 characters");
  // After the refusal the buffer holds just what it held before, with no half-written report
  // behind it.
  EXPECT_EQ(bytes, std::vector<std::uint8_t>{'x'});
}

// The detail lines carry no blanks between tokens, one object to a line. Absent values are written
// as null and not left out.
TEST(DetailLines, WriteTheCompactForms) {
  ScratchFolder scratch;
  auto ledger = ExportLedger::create("mbox", "s", std::vector<std::uint32_t>{1, 2}, 0, scratch.path());
  ASSERT_TRUE(ledger.has_value());
  ASSERT_TRUE(ledger->record_item(1, {ItemOutcome::Exported{"Inbox.mbox", "ab"}}).has_value());
  // Covers what is escaped and what is not: line feed, tab, quote, backslash and 1B are, while the
  // slash, the UTF-8 letter and 7F go through as they are.
  ledger->notice(NoticeKind::Warning, {std::nullopt, "X", "line\nfeed\ttab\"quote\" caf\xc3\xa9 \x1b / \\ \x7f"});
  // Only item and outcome are set, so the line shows the defaults: an empty path, method -1 and
  // null for the optional values.
  AttachmentRecord bare;
  bare.item = 1;
  bare.outcome = AttachmentOutcome::Exact;
  ledger->record_attachment(bare);
  // The values are given by position, so this depends on the order of the fields in
  // AttachmentRecord, which is also the order of the keys in the line.
  AttachmentRecord full{2,    {1, 3}, "r\xc3\xa9sum\xc3\xa9.pdf", 1,         AttachmentOutcome::Exact,
                        "ok", 10,     std::string(64, 'f'),       "<cid@x>", true};
  ledger->record_attachment(full);
  static_cast<void>(std::move(*ledger).finish());

  EXPECT_EQ(
      lines_of(read_file(scratch.path() / "items.jsonl")),
      (std::vector<std::string>{R"({"nid":1,"outcome":{"Exported":{"output":"Inbox.mbox","sha256":"ab"}}})",
                                R"({"nid":2,"outcome":{"Failed":{"error":"not accounted for by the exporter"}}})"}));
  const auto notices = lines_of(read_file(scratch.path() / "notices.jsonl"));
  // One notice was given by the test; the second comes from finish, which fails item 2 because it
  // got no outcome.
  ASSERT_EQ(notices.size(), 2U);
  EXPECT_EQ(notices[0],
            "{\"kind\":\"warning\",\"notice\":{\"item\":null,\"code\":\"X\",\"detail\":"
            "\"line\\nfeed\\ttab\\\"quote\\\" caf\xc3\xa9 \\u001b / \\\\ \x7f\"}}");
  EXPECT_EQ(lines_of(read_file(scratch.path() / "attachments.jsonl")),
            (std::vector<std::string>{
                R"({"item":1,"path":[],"name":null,"method":-1,"outcome":"Exact","detail":null,"bytes":null,)"
                R"("sha256":null,"content_id":null,"inline_referenced":false})",
                "{\"item\":2,\"path\":[1,3],\"name\":\"r\xc3\xa9sum\xc3\xa9.pdf\",\"method\":1,\"outcome\":\"Exact\","
                "\"detail\":\"ok\",\"bytes\":10,\"sha256\":\"" +
                    std::string(64, 'f') + "\",\"content_id\":\"<cid@x>\",\"inline_referenced\":true}"}));
}

// Every text of the ledger goes through the one escape table, in the compact lines and the
// indented report alike.
TEST(ReportFiles, TextsFollowTheEscapeTableInBothLayouts) {
  std::vector<testing_fixtures::JsonEscapeCase> cases = testing_fixtures::json_escape_cases();
  // Ill-formed UTF-8 joins the ordinary cases, so both kinds pass through the same checks in both
  // layouts.
  for (auto& c : testing_fixtures::json_ill_formed_utf8_cases()) cases.push_back(std::move(c));
  ScratchFolder scratch;
  auto ledger = ExportLedger::create("eml", "a.pst", {}, 0, scratch.path());
  ASSERT_TRUE(ledger.has_value());
  // One notice per case, in the order of the table, which lets line i be compared with case i
  // below.
  for (const auto& c : cases) ledger->notice(NoticeKind::Warning, {std::nullopt, "X", c.input});
  const ExportReport report = std::move(*ledger).finish();
  save_report(report, scratch.path());

  const auto lines = lines_of(read_file(scratch.path() / "notices.jsonl"));
  // Must stop the test on a mismatch, because the loop uses the line's index to reach into cases.
  ASSERT_EQ(lines.size(), cases.size());
  const std::string report_file = read_file(scratch.path() / "export-report.json");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].expected);
    EXPECT_EQ(lines[i], R"({"kind":"warning","notice":{"item":null,"code":"X","detail":)" + cases[i].expected + "}}");
    // The expected text brings its own quotes. The search covers the whole report and is not tied
    // to a position. It relies on the table staying within the 2,000 warnings that the report
    // keeps.
    EXPECT_NE(report_file.find("      \"detail\": " + cases[i].expected + "\n    }"), std::string::npos);
  }
  const auto checked = run_checker("check_ledger_files.py", {scratch.path().string()});
  EXPECT_EQ(checked.exit_code, 0) << checked.output;
}

// Without items or events the three detail files must still exist: file_size throws for a missing
// file, so this also checks that they were made. The 3 passed to create is only handed on to the
// report and adds no item.
TEST(ReportFiles, AnEmptyRunReadsBackWhole) {
  ScratchFolder scratch;
  auto ledger = ExportLedger::create("attachments", "/mail/a.pst", {}, 3, scratch.path());
  ASSERT_TRUE(ledger.has_value());
  const ExportReport report = std::move(*ledger).finish();
  save_report(report, scratch.path());
  for (const char* name : {"items.jsonl", "attachments.jsonl", "notices.jsonl"}) {
    EXPECT_EQ(std::filesystem::file_size(scratch.path() / name), 0U) << name;
  }
  EXPECT_EQ(report.associated_items_not_exported, 3U);
  const auto checked = run_checker("check_ledger_files.py", {scratch.path().string()});
  EXPECT_EQ(checked.exit_code, 0) << checked.output;
}

// A run with every kind of event and awkward text, checked by the independent reader: each
// line and the report as json.dumps writes them, counters and status following from the lines.
TEST(ReportFiles, ABusyRunReadsBackAndAddsUp) {
  // Both rounds end Incomplete, since a failed item outranks a cancel. They differ in the items
  // left open, which finish fails in the first round and skips in the second.
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "not cancelled");
    ScratchFolder scratch;
    // 0x8042 is listed twice, so four items are registered. Two get an outcome below; 0x8062 and
    // 0x8082 are left for finish.
    const std::vector<std::uint32_t> ids = {0x8022, 0x8042, 0x8062, 0x8082, 0x8042};
    auto ledger = ExportLedger::create("eml", "C:\\Mail\\Arch\xc3\xadve \"2024\".pst", ids, 7, scratch.path());
    ASSERT_TRUE(ledger.has_value());
    ASSERT_TRUE(
        ledger->record_item(0x8022, {ItemOutcome::Exported{"Inbox\\000001-Hi.eml", std::string(64, 'c')}}).has_value());
    ASSERT_TRUE(ledger->record_item(0x8042, {ItemOutcome::Failed{"could not read item: bad \xff byte\n"}}).has_value());
    ledger->notice(NoticeKind::Failure, {std::nullopt, "SOURCE_INDEX", "archive index problem; tab\there"});
    ledger->add_source_problem();
    ledger->notice(NoticeKind::Warning, {0x8022, "NON_MAIL_ITEM", "\u2028separator \x01\x1f"});
    ledger->notice(NoticeKind::Warning, {0x8022, "BAD_CONTENT_ID", "</>"});
    // With 2,005 records, five more than the report's list keeps, the checker meets a report that
    // is shorter than its detail file and still has to find the totals right.
    for (int i = 0; i < 2005; ++i) {
      // The cast takes the outcomes to have the values 0 to 4, which gives 401 records for each.
      // The name changes with i % 2 and the method with i % 3; as 2, 3 and 5 share no factor, each
      // combination turns up within 30 records.
      AttachmentOutcome outcome = static_cast<AttachmentOutcome>(i % 5);
      AttachmentRecord record{0x8022,
                              {static_cast<std::uint64_t>(i)},
                              i % 2 ? std::optional<std::string>("n\xcc\x81") : std::nullopt,
                              i % 3 ? 1 : -1,
                              outcome,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              false};
      ledger->record_attachment(std::move(record));
    }
    ledger->count_body_origin("html");
    ledger->count_body_origin("rtf-derived-html");
    ledger->add_conversion();
    // The cancel comes after the last event, so both rounds record the same things and only what
    // finish adds differs.
    if (cancelled) ledger->mark_cancelled();
    const ExportReport report = std::move(*ledger).finish();
    save_report(report, scratch.path());

    EXPECT_EQ(report.source_items, 4U);
    std::vector<std::string> arguments = {scratch.path().string()};
    // The checker is told of the cancel by a flag, so its expectation does not rest on the report
    // it is checking.
    if (cancelled) arguments.emplace_back("--cancelled");
    const auto checked = run_checker("check_ledger_files.py", arguments);
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
  }
}

}  // namespace
}  // namespace archive
