// export_ledger_test.cpp - registration, outcomes, counting, bounds, the status rule and the
// detail files of ExportLedger.
#include "archive/ledger/export_ledger.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "archive/export/item_list.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using testing::lines_of;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_text_file;

// Builds an "eml" ledger in the given folder. The fourth argument, 0 here, is what the report
// gives back as associated_items_not_exported. With the default empty list nothing is registered,
// which is enough for tests of notices and attachments, as those need no registered item. The
// error text is evaluated only when the expectation fails, so error() is not asked of a result
// that holds a ledger.
ExportLedger make_ledger(const std::filesystem::path& folder, std::vector<std::uint32_t> ids = {}) {
  auto ledger = ExportLedger::create("eml", "C:\\Mail\\archive.pst", ids, 0, folder);
  EXPECT_TRUE(ledger.has_value()) << ledger.error();
  // Dereferencing gives an lvalue, so without std::move this return would ask for a copy of the
  // ledger.
  return std::move(*ledger);
}

// An Exported outcome whose digest has the length of a SHA-256 in hex. No file is made at the
// output path: the ledger records path and digest as they are given.
ItemOutcome exported(std::string output = "Inbox\\000001-Hello.eml") {
  return {ItemOutcome::Exported{std::move(output), std::string(64, 'a')}};
}

// The defaults fill both name and detail, so the notice an outcome raises has text in both places;
// pass std::nullopt to see how a missing one is shown.
AttachmentRecord record_with(AttachmentOutcome outcome, std::optional<std::string> name = "a.bin",
                             std::optional<std::string> detail = "x", std::uint32_t item = 1) {
  AttachmentRecord record;
  record.item = item;
  record.path = {0};
  record.name = std::move(name);
  record.outcome = outcome;
  record.detail = std::move(detail);
  return record;
}

// The ids {7, 3, 7, 5} register three items. Two are recorded as exported, so finish has to
// account for 5 itself, and without a cancel it does so as a failure: 2 exported + 1 failed = 3.
TEST(ExportLedger, RegistersRepeatedIdsOnceAndAccountsForTheRest) {
  ScratchFolder scratch;
  ExportLedger ledger = make_ledger(scratch.path(), {7, 3, 7, 5});
  ASSERT_TRUE(ledger.record_item(3, exported()).has_value());
  ASSERT_TRUE(ledger.record_item(7, exported()).has_value());
  // finish is called on an rvalue and uses the ledger up. The detail files are read only after it,
  // because they get their final names when the ledger ends.
  const ExportReport report = std::move(ledger).finish();

  EXPECT_EQ(report.source_items, 3U);
  EXPECT_EQ(report.exported_items, 2U);
  EXPECT_EQ(report.failed_items, 1U);
  EXPECT_EQ(report.status, ExportStatus::Incomplete);
  ASSERT_EQ(report.failures.size(), 1U);
  EXPECT_EQ(report.failures[0].item, 5U);
  EXPECT_EQ(report.failures[0].code, "ITEM_FAILED");
  EXPECT_EQ(report.failures[0].detail, "not accounted for by the exporter");
  const auto lines = lines_of(read_file(scratch.path() / "items.jsonl"));
  // The lines stand in the order of recording, 3 then 7, and the line finish adds for item 5 comes
  // last.
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[2], R"({"nid":5,"outcome":{"Failed":{"error":"not accounted for by the exporter"}}})");
  // An item that finish fails also raises an ITEM_FAILED notice, so the same text appears in the
  // items line, the notices line and the report's failures.
  EXPECT_EQ(read_file(scratch.path() / "notices.jsonl"),
            "{\"kind\":\"failure\",\"notice\":{\"item\":5,\"code\":\"ITEM_FAILED\","
            "\"detail\":\"not accounted for by the exporter\"}}\n");
}

// After a cancel, finish gives the items left over a Skipped outcome where it would otherwise fail
// them.
TEST(ExportLedger, ACancelledRunSkipsTheRestInAscendingOrder) {
  ScratchFolder scratch;
  ExportLedger ledger = make_ledger(scratch.path(), {9, 4, 6});
  ASSERT_TRUE(ledger.record_item(9, exported("Inbox\\000001-a.eml")).has_value());
  ledger.mark_cancelled();
  const ExportReport report = std::move(ledger).finish();

  EXPECT_EQ(report.status, ExportStatus::Cancelled);
  EXPECT_EQ(report.skipped_items, 2U);
  EXPECT_EQ(report.failures_total, 0U) << "skipping adds no notice";
  const auto lines = lines_of(read_file(scratch.path() / "items.jsonl"));
  // The file is not sorted as a whole: 9 was recorded first and stays first, and only the leftover
  // items 4 and 6 follow in ascending order.
  ASSERT_EQ(lines.size(), 3U);
  // The raw string shows the file's bytes, where JSON doubles the single backslash of the output
  // path. The comparison stops at the start of the digest.
  EXPECT_TRUE(lines[0].starts_with(R"({"nid":9,"outcome":{"Exported":{"output":"Inbox\\000001-a.eml","sha256":")"));
  EXPECT_EQ(lines[1], R"({"nid":4,"outcome":{"Skipped":{"reason":"the job was cancelled before this item"}}})");
  EXPECT_EQ(lines[2], R"({"nid":6,"outcome":{"Skipped":{"reason":"the job was cancelled before this item"}}})");
  EXPECT_EQ(read_file(scratch.path() / "notices.jsonl"), "");
}

// record_item refuses an id that was not registered and a second outcome for the same id. The
// refused call must change neither the counts nor the lines, which the report and items.jsonl show
// at the end.
TEST(ExportLedger, CallerFaultsAreErrorsThatLeaveTheLedgerAsItWas) {
  ScratchFolder scratch;
  {
    // The inner scope ends this ledger before the next one is created, since both write files of
    // the same names in the same folder.
    ExportLedger ledger = make_ledger(scratch.path());
    const auto unregistered = ledger.record_item(0x2A, exported());
    ASSERT_FALSE(unregistered.has_value());
    EXPECT_EQ(unregistered.error(), "item 0x2A was not registered");
  }
  ExportLedger ledger = make_ledger(scratch.path(), {0x21, 0x42});
  EXPECT_FALSE(ledger.has_outcome(0x21));
  ASSERT_TRUE(ledger.record_item(0x21, exported()).has_value());
  EXPECT_TRUE(ledger.has_outcome(0x21));
  // The second outcome is a failure on purpose: had it replaced or joined the first, failed_items
  // would not be 0 below.
  const auto twice = ledger.record_item(0x21, {ItemOutcome::Failed{"again"}});
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error(), "item 0x21 was given two outcomes");
  const auto unknown = ledger.record_item(0xBEEF, exported());
  ASSERT_FALSE(unknown.has_value());
  // Ids in these messages are upper-case hex without padding, while the detail lines write them as
  // decimal numbers.
  EXPECT_EQ(unknown.error(), "item 0xBEEF was not registered");
  ASSERT_TRUE(ledger.record_item(0x42, exported()).has_value());

  const ExportReport report = std::move(ledger).finish();
  EXPECT_EQ(report.exported_items, 2U);
  EXPECT_EQ(report.failed_items, 0U);
  EXPECT_EQ(report.failures_total, 0U);
  EXPECT_EQ(report.status, ExportStatus::Complete);
  // Four calls were made with this ledger but two were accepted, hence two lines.
  EXPECT_EQ(lines_of(read_file(scratch.path() / "items.jsonl")).size(), 2U);
}

// An exporter that works through without_repeated_ids records each id once, so a selection
// naming an item twice never reaches the ledger's caller-fault errors.
TEST(ExportLedger, ASelectionWithRepeatsIsRecordedOnce) {
  // The first occurrence of each id keeps its place: 7, 3, (7), 5, (3), (7) gives 7, 3, 5. The
  // order matters because the exporter works through the list as it stands.
  const std::vector<std::uint32_t> selection = {7, 3, 7, 5, 3, 7};
  const std::vector<std::uint32_t> list = without_repeated_ids(selection);
  EXPECT_EQ(list, (std::vector<std::uint32_t>{7, 3, 5}));
  EXPECT_TRUE(without_repeated_ids({}).empty());

  ScratchFolder scratch;
  // The ledger gets the raw selection and the loop the reduced list. Both must agree on the set of
  // ids: one too many in the list would be refused, one too few would be failed by finish.
  ExportLedger ledger = make_ledger(scratch.path(), selection);
  for (const std::uint32_t id : list) ASSERT_TRUE(ledger.record_item(id, exported()).has_value());
  const ExportReport report = std::move(ledger).finish();
  EXPECT_EQ(report.source_items, 3U);
  EXPECT_EQ(report.exported_items, 3U);
  EXPECT_EQ(report.status, ExportStatus::Complete);
}

// The table fixes the precedence. Incomplete comes first, for a failed or unaccounted item, a
// failed or unsupported attachment or a source problem. Then come Cancelled, CompleteWithWarnings,
// CompleteWithConversions and last Complete. The mixed cases matter most, since they show which of
// two rules wins.
TEST(ExportLedger, PicksTheStatusByTheFirstRuleThatHolds) {
  using Step = std::function<void(ExportLedger&)>;
  const Step warning = [](ExportLedger& l) { l.notice(NoticeKind::Warning, {1, "NO_DATE", "d"}); };
  const Step cancel = [](ExportLedger& l) { l.mark_cancelled(); };
  const Step failed_attachment = [](ExportLedger& l) { l.record_attachment(record_with(AttachmentOutcome::Failed)); };
  const Step converted = [](ExportLedger& l) { l.record_attachment(record_with(AttachmentOutcome::Converted)); };
  const Step conversion = [](ExportLedger& l) { l.add_conversion(); };
  // No separate warning step is needed to reach CompleteWithWarnings with this one, because a raw
  // attachment raises a warning notice itself.
  const Step raw = [](ExportLedger& l) { l.record_attachment(record_with(AttachmentOutcome::PreservedRaw)); };
  const Step unsupported = [](ExportLedger& l) { l.record_attachment(record_with(AttachmentOutcome::Unsupported)); };
  const Step exact = [](ExportLedger& l) { l.record_attachment(record_with(AttachmentOutcome::Exact)); };
  // This notice belongs to no item, so it has no id. It shows that a failure notice does not by
  // itself make a run Incomplete.
  const Step other_failure = [](ExportLedger& l) { l.notice(NoticeKind::Failure, {std::nullopt, "MANIFEST_X", "d"}); };
  // The problem is counted and described by two separate calls, the same pair an exporter run in
  // report_files_test.cpp makes.
  const Step source_problem = [](ExportLedger& l) {
    l.add_source_problem();
    l.notice(NoticeKind::Failure, {std::nullopt, "SOURCE_INDEX", "archive index problem"});
  };
  // ASSERT_TRUE returns from the function it stands in, so the steps must return void, and a
  // failure here leaves only the step and not the test.
  const Step export_all = [](ExportLedger& l) {
    for (std::uint32_t id : {1U, 2U}) ASSERT_TRUE(l.record_item(id, exported()).has_value());
  };
  const Step skip_all = [](ExportLedger& l) {
    for (std::uint32_t id : {1U, 2U})
      ASSERT_TRUE(l.record_item(id, {ItemOutcome::Skipped{"no attachments"}}).has_value());
  };
  // Item 2 is left open on purpose. Alone, this step ends with two failed items; followed by a
  // cancel, it ends with one failed and one skipped, and the failed one still decides the status.
  const Step fail_one = [](ExportLedger& l) {
    ASSERT_TRUE(l.record_item(1, {ItemOutcome::Failed{"boom"}}).has_value());
  };

  // The steps run in the order listed. In the case with a warning, a cancel and a failed
  // attachment, the attachment comes after the cancel, so mark_cancelled must not stop later
  // events from counting.
  const struct {
    const char* what;
    std::vector<Step> steps;
    ExportStatus expected;
  } cases[] = {
      {"nothing at all", {export_all}, ExportStatus::Complete},
      {"every item skipped", {skip_all}, ExportStatus::Complete},
      {"exact attachments", {export_all, exact}, ExportStatus::Complete},
      {"a failure notice alone", {export_all, other_failure}, ExportStatus::Complete},
      {"one warning", {export_all, warning}, ExportStatus::CompleteWithWarnings},
      {"a warning and a cancel", {export_all, warning, cancel}, ExportStatus::Cancelled},
      {"a warning, a cancel, a failed attachment",
       {export_all, warning, cancel, failed_attachment},
       ExportStatus::Incomplete},
      {"a converted attachment", {export_all, converted}, ExportStatus::CompleteWithConversions},
      {"an item with notes", {export_all, conversion}, ExportStatus::CompleteWithConversions},
      {"conversions and a warning", {export_all, conversion, warning}, ExportStatus::CompleteWithWarnings},
      {"conversions and a cancel", {export_all, conversion, cancel}, ExportStatus::Cancelled},
      {"a raw attachment", {export_all, raw}, ExportStatus::CompleteWithWarnings},
      {"an unsupported attachment", {export_all, unsupported}, ExportStatus::Incomplete},
      {"a source problem", {export_all, source_problem}, ExportStatus::Incomplete},
      {"a failed item", {fail_one}, ExportStatus::Incomplete},
      {"a failed item and a cancel", {fail_one, cancel}, ExportStatus::Incomplete},
      {"items left without outcome", {}, ExportStatus::Incomplete},
      {"items left at a cancel", {cancel}, ExportStatus::Cancelled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder, so no detail file of an earlier case is there when its ledger
    // is created.
    ScratchFolder scratch;
    ExportLedger ledger = make_ledger(scratch.path(), {1, 2});
    for (const Step& step : c.steps) step(ledger);
    const ExportReport report = std::move(ledger).finish();
    EXPECT_EQ(report.status, c.expected) << to_string(report.status);
    // Whatever the steps did, each registered item ends in exactly one of the three counts,
    // including items finish had to settle.
    EXPECT_EQ(report.exported_items + report.failed_items + report.skipped_items, report.source_items);
  }
}

// Items 12, 13 and 1 are not registered, yet their attachments are accepted: only record_item
// checks the registration.
TEST(ExportLedger, AttachmentOutcomesAreCountedWithTheirNotices) {
  ScratchFolder scratch;
  ExportLedger ledger = make_ledger(scratch.path());
  ledger.record_attachment(record_with(AttachmentOutcome::PreservedRaw, "a.bin", "x", 12));
  ledger.record_attachment(record_with(AttachmentOutcome::Unsupported, std::nullopt, std::nullopt, 13));
  // The bytes CC 81 are U+0301 in UTF-8. Together with the tab and the quotes they show that the
  // name is escaped before it goes into the notice.
  ledger.record_attachment(
      record_with(AttachmentOutcome::Failed, "tab\tand \"quote\"\xcc\x81", "could not be read: e"));
  ledger.record_attachment(record_with(AttachmentOutcome::Exact));
  ledger.record_attachment(record_with(AttachmentOutcome::Converted));
  // The running total can be read before finish, while the split by outcome is read from the
  // report.
  EXPECT_EQ(ledger.attachment_total(), 5U);
  const ExportReport report = std::move(ledger).finish();

  const AttachmentTotals& totals = report.attachments;
  EXPECT_EQ(totals.total, 5U);
  EXPECT_EQ(totals.exact, 1U);
  EXPECT_EQ(totals.converted, 1U);
  EXPECT_EQ(totals.preserved_raw, 1U);
  EXPECT_EQ(totals.unsupported, 1U);
  EXPECT_EQ(totals.failed, 1U);
  // Raw and unsupported attachments give warnings and a failed one gives a failure; exact and
  // converted ones give no notice. That makes 2 + 1 notices for 5 attachments.
  ASSERT_EQ(report.warnings.size(), 2U);
  EXPECT_EQ(report.warnings[0].item, 12U);
  EXPECT_EQ(report.warnings[0].code, "ATTACHMENT_PRESERVED_RAW");
  // The detail is the debug form of the name, a space and the record's own detail.
  EXPECT_EQ(report.warnings[0].detail, "Some(\"a.bin\") x");
  EXPECT_EQ(report.warnings[1].code, "ATTACHMENT_UNSUPPORTED");
  // The space stays even when the record has no detail, so the text ends in a blank.
  EXPECT_EQ(report.warnings[1].detail, "None ");
  ASSERT_EQ(report.failures.size(), 1U);
  EXPECT_EQ(report.failures[0].code, "ATTACHMENT_FAILED");
  EXPECT_EQ(report.failures[0].detail, "Some(\"tab\\tand \\\"quote\\\"\\u{301}\") could not be read: e");
  EXPECT_EQ(report.attachment_records.size(), 5U);
  EXPECT_EQ(report.status, ExportStatus::Incomplete);
}

// Each list in the report has its own bound of 2,000 entries, while the totals, the counts by code
// and the detail files take in everything. Memory thus stays bounded on a long run without losing
// a line.
TEST(ExportLedger, KeepsTheFirst2000OfEachListAndStreamsEverything) {
  ScratchFolder scratch;
  ExportLedger ledger = make_ledger(scratch.path());
  for (std::uint32_t i = 0; i < 2500; ++i) ledger.notice(NoticeKind::Warning, {i, "NO_DATE", std::to_string(i)});
  for (std::uint32_t i = 0; i < 2001; ++i) ledger.notice(NoticeKind::Failure, {i, "SOME_FAILURE", "f"});
  for (std::uint32_t i = 0; i < 2001; ++i) ledger.record_attachment(record_with(AttachmentOutcome::Exact, "n", "d", i));
  const ExportReport report = std::move(ledger).finish();

  EXPECT_EQ(report.warnings_total, 2500U);
  EXPECT_EQ(report.warnings_by_code.at("NO_DATE"), 2500U);
  ASSERT_EQ(report.warnings.size(), 2000U);
  // Details run from "0", so "1999" at the end means the first 2,000 were kept and later ones
  // dropped, not the other way round.
  EXPECT_EQ(report.warnings.back().detail, "1999");
  EXPECT_EQ(report.failures_total, 2001U);
  EXPECT_EQ(report.failures.size(), 2000U);
  EXPECT_EQ(report.attachments.total, 2001U);
  ASSERT_EQ(report.attachment_records.size(), 2000U);
  EXPECT_EQ(report.attachment_records.back().item, 1999U);
  // Warnings and failures share one file: 2,500 + 2,001 = 4,501 lines. The exact attachments add
  // none.
  EXPECT_EQ(lines_of(read_file(scratch.path() / "notices.jsonl")).size(), 4501U);
  EXPECT_EQ(lines_of(read_file(scratch.path() / "attachments.jsonl")).size(), 2001U);
}

// Upper-case letters sort before lower-case ones (N is 4E, a is 61), so a_lower comes last among
// the codes. The origin that starts with byte C3 comes after "rtf" because std::string compares
// bytes as unsigned; as signed values it would come first.
TEST(ExportLedger, CountsByCodeAndBodyOriginInByteOrder) {
  ScratchFolder scratch;
  ExportLedger ledger = make_ledger(scratch.path());
  for (const char* code : {"NO_DATE", "BAD_CONTENT_ID", "ATTACHMENT_PRESERVED_RAW", "NO_DATE", "a_lower"}) {
    ledger.notice(NoticeKind::Warning, {std::nullopt, code, ""});
  }
  for (const char* origin : {"rtf", "html", "none", "html", "\xc3\xa9"}) ledger.count_body_origin(origin);
  const ExportReport report = std::move(ledger).finish();

  // Copying the map into a vector makes the comparison cover the order of iteration as well as the
  // counts.
  std::vector<std::pair<std::string, std::uint64_t>> codes(report.warnings_by_code.begin(),
                                                           report.warnings_by_code.end());
  EXPECT_EQ(codes, (std::vector<std::pair<std::string, std::uint64_t>>{
                       {"ATTACHMENT_PRESERVED_RAW", 1}, {"BAD_CONTENT_ID", 1}, {"NO_DATE", 2}, {"a_lower", 1}}));
  std::vector<std::pair<std::string, std::uint64_t>> origins(report.body_origins.begin(), report.body_origins.end());
  EXPECT_EQ(origins, (std::vector<std::pair<std::string, std::uint64_t>>{
                         {"html", 2}, {"none", 1}, {"rtf", 1}, {"\xc3\xa9", 1}}));
}

TEST(ExportLedger, CreateFailsWithTheFirstFileThatCannotBeMade) {
  ScratchFolder scratch;
  {
    SCOPED_TRACE("missing destination");
    // create does not make the destination folder; it hands back the system's error text.
    const auto ledger = ExportLedger::create("eml", "s", {}, 0, scratch.path() / "missing");
    ASSERT_FALSE(ledger.has_value());
    EXPECT_EQ(ledger.error(), "No such file or directory");
  }
  {
    SCOPED_TRACE("a folder holds the second name");
    write_text_file(scratch.path() / "items.jsonl", "a previous run's line\n");
    // The blocked name is not the first one, so this tells a check of all names made up front from
    // one made while the files are being opened: the latter would leave items.partial behind.
    std::filesystem::create_directory(scratch.path() / "attachments.jsonl");
    const auto ledger = ExportLedger::create("eml", "s", {}, 0, scratch.path());
    ASSERT_FALSE(ledger.has_value());
    EXPECT_EQ(ledger.error(), "Is a directory");
    EXPECT_EQ(read_file(scratch.path() / "items.jsonl"), "a previous run's line\n") << "refused before any write";
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "items.partial"));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "notices.jsonl"));
  }
  {
    SCOPED_TRACE("a leftover partial file is emptied and the previous run's file replaced at finish");
    // This block builds on the one before: items.jsonl with the previous run's line is still
    // there, and only the blocking folder is taken away.
    std::filesystem::remove(scratch.path() / "attachments.jsonl");
    write_text_file(scratch.path() / "items.partial", "an interrupted run's line\n");
    ExportLedger ledger = make_ledger(scratch.path(), {1});
    // Lines go to the .partial name during the run, so a reader of items.jsonl sees the old
    // complete file until the new one takes its place.
    EXPECT_EQ(read_file(scratch.path() / "items.jsonl"), "a previous run's line\n") << "untouched while running";
    ASSERT_TRUE(ledger.record_item(1, exported()).has_value());
    static_cast<void>(std::move(ledger).finish());
    // One line means that neither the previous run's line nor the interrupted run's line was
    // carried over.
    EXPECT_EQ(lines_of(read_file(scratch.path() / "items.jsonl")).size(), 1U);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "items.partial"));
  }
}

// The ledger goes out of scope without finish. Its lines must still reach the final file names,
// while the report, which is built from what finish returns, does not exist.
TEST(ExportLedger, ADroppedLedgerLeavesItsLinesButNoReport) {
  ScratchFolder scratch;
  {
    ExportLedger ledger = make_ledger(scratch.path(), {1});
    ASSERT_TRUE(ledger.record_item(1, exported("out.eml")).has_value());
    ledger.notice(NoticeKind::Warning, {1, "NO_DATE", "d"});
  }
  EXPECT_EQ(lines_of(read_file(scratch.path() / "items.jsonl")).size(), 1U);
  EXPECT_EQ(lines_of(read_file(scratch.path() / "notices.jsonl")).size(), 1U);
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "export-report.json"));
}

// The file-size limit stops the writes of notices.jsonl's partial file: in the middle of the
// run (more lines than one buffer holds) or only when finish writes the buffer out. The other
// detail files stay under the limit. Runs in a child process because of the limit.
TEST(ExportLedgerDeathTest, AnUnwritableDetailFileMakesTheRunIncomplete) {
  // In this style the child starts the test program anew and runs this test in it, rather than
  // going on from a fork of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // One notice line here is 368 bytes. Three make 1,104, just over the limit of 1,024 but small
  // enough to wait in the buffer until finish; 400 make 147,200 and hit the limit during the run.
  for (const std::uint32_t notices : {3U, 400U}) {
    SCOPED_TRACE(notices);
    ScratchFolder scratch;
    const auto write_over_the_limit = [&] {
      // By default SIGXFSZ ends the process. Ignored, the write fails with EFBIG instead, which is
      // the "File too large" expected below.
      std::signal(SIGXFSZ, SIG_IGN);
      // The limit holds for each file by itself and not for their sum, so the short items.jsonl is
      // still written whole.
      const rlimit limit{1024, 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ExportLedger ledger = make_ledger(scratch.path(), {1});
      for (std::uint32_t i = 0; i < notices; ++i)
        ledger.notice(NoticeKind::Warning, {1, "NO_DATE", std::string(300, 'd')});
      static_cast<void>(ledger.record_item(1, exported()));
      const ExportReport report = std::move(ledger).finish();
      // The counters must not depend on the file: all notices are counted though their lines are
      // lost. The write error is reported once, as one REPORT_WRITE failure without an item, not
      // once per line. The cut file still gets its final name, filled exactly to the limit.
      const bool as_expected = report.status == ExportStatus::Incomplete && report.warnings_total == notices &&
                               report.failures_by_code.size() == 1 && report.failures_by_code.at("REPORT_WRITE") == 1 &&
                               report.failures.size() == 1 && !report.failures[0].item.has_value() &&
                               report.failures[0].detail == "detail files incomplete: File too large" &&
                               lines_of(read_file(scratch.path() / "items.jsonl")).size() == 1 &&
                               std::filesystem::file_size(scratch.path() / "notices.jsonl") == 1024;
      // Failed expectations in a child do not reach the parent, so the verdict travels in the exit
      // code. std::_Exit ends the child at once, without destructors or exit handlers.
      std::_Exit(as_expected ? 0 : 1);
    };
    EXPECT_EXIT(write_over_the_limit(), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace archive
