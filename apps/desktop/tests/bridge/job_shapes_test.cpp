// job_shapes_test.cpp - export job snapshots in each state, and the application facts.
#include "shell/bridge/job_shapes.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "independent_json.hpp"

namespace shell {
namespace {

// Pins the bytes of an export job's snapshot and of the application facts. Most job tests start
// from job(), change the fields they are about and compare the whole text, so a key that is added,
// dropped or moved makes them fail. The test of the enum spellings instead searches for one member
// in the text. Texts given to expect_text are also parsed by Python at teardown.
class AppInfoShape : public testing::ReadBackTest {};
class ExportJobShape : public testing::ReadBackTest {};

using service::ExportJob;
using service::ExportJobState;

// Baseline snapshot for the tests below. It leaves error and summary unset, which is why both are
// expected as null unless a test fills them in.
ExportJob job(ExportJobState state) {
  return ExportJob{.id = 1,
                   .format = service::ExportFormat::Mbox,
                   .scope_label = "folder Inbox and its subfolders",
                   .state = state,
                   .done = 0,
                   .total = 0,
                   .attachments = 0,
                   .destination = "/home/me/out",
                   .elapsed_ms = 5};
}

// Absent parts keep their keys with the value null, so the shape of the object is the same in
// every state.
TEST_F(ExportJobShape, APreparingJobHasNeitherErrorNorSummary) {
  expect_text(write_export_job(job(ExportJobState::Preparing)),
              R"({"id":1,"format":"mbox","scopeLabel":"folder Inbox and its subfolders","state":"preparing",)"
              R"("done":0,"total":0,"attachments":0,"destination":"/home/me/out","elapsedMs":5,"error":null,)"
              R"("summary":null})");
}

TEST_F(ExportJobShape, AFailedJobCarriesItsErrorInDeclaredOrder) {
  ExportJob failed = job(ExportJobState::Failed);
  // Changing the format as well covers a second spelling, attachments, which here is a format name
  // and not the count under the key of the same name.
  failed.format = service::ExportFormat::Attachments;
  // The empty hint stays an empty string inside the job. The nested error has title right after
  // code, so it can't be taken from the name-ordered writer.
  failed.error = service::ApiError::make(service::ApiErrorCode::IO, "The file could not be read", "“a.pst”", "");
  expect_text(write_export_job(failed),
              R"({"id":1,"format":"attachments","scopeLabel":"folder Inbox and its subfolders","state":"failed",)"
              R"("done":0,"total":0,"attachments":0,"destination":"/home/me/out","elapsedMs":5,)"
              R"("error":{"code":"IO","title":"The file could not be read","message":"“a.pst”","hint":"",)"
              R"("sourceUnchanged":true},"summary":null})");
}

TEST_F(ExportJobShape, AFinishedJobCarriesItsSummary) {
  // Cancelled is written in two spellings here: the job's state in lower case, and the summary's
  // status with a capital. They come from two different enums, each with its own table of names.
  ExportJob done = job(ExportJobState::Cancelled);
  // The largest 64-bit value, 18446744073709551615, would be rounded if it passed through a double
  // on its way to the text. Python's integers have no upper limit, so it also reads back
  // unchanged.
  done.id = std::numeric_limits<std::uint64_t>::max();
  done.format = service::ExportFormat::Eml;
  done.done = 3;
  done.total = 10;
  done.attachments = 2;
  // The five attachment counts are all different, 1 to 5, so two swapped members would show in the
  // text. This object is separate from the job's own attachments number, which is 2. The empty
  // failures list must be written as [] even though failures_total is 1, since the total is
  // carried and not counted from the list.
  done.summary = service::ExportSummary{
      .status = archive::ExportStatus::Cancelled,
      .lossless = false,
      .exported_items = 2,
      .failed_items = 1,
      .skipped_items = 0,
      .attachments = {.exact = 1, .converted = 2, .preserved_raw = 3, .unsupported = 4, .failed = 5},
      .warnings_total = 9,
      .failures_total = 1,
      .warnings = {{"NON_MAIL_ITEM", 5, "contact skipped"}, {"Z", 4, ""}},
      .failures = {},
      .output_dir = "/home/me/out",
      .report_path = "/home/me/out/export-report.json",
      .manifest_path = "/home/me/out/manifest.csv"};
  expect_text(write_export_job(done),
              R"({"id":18446744073709551615,"format":"eml","scopeLabel":"folder Inbox and its subfolders",)"
              R"("state":"cancelled","done":3,"total":10,"attachments":2,"destination":"/home/me/out","elapsedMs":5,)"
              R"("error":null,"summary":{"status":"Cancelled","lossless":false,"exportedItems":2,"failedItems":1,)"
              R"("skippedItems":0,"attachments":{"exact":1,"converted":2,"preservedRaw":3,"unsupported":4,"failed":5},)"
              R"("warningsTotal":9,"failuresTotal":1,"warnings":[{"code":"NON_MAIL_ITEM","count":5,)"
              R"("example":"contact skipped"},{"code":"Z","count":4,"example":""}],"failures":[],)"
              R"("outputDir":"/home/me/out","reportPath":"/home/me/out/export-report.json",)"
              R"("manifestPath":"/home/me/out/manifest.csv"}})");
}

TEST_F(ExportJobShape, StatesAndStatusesHaveTheirSpellings) {
  const std::pair<ExportJobState, const char*> states[] = {
      {ExportJobState::Preparing, "preparing"}, {ExportJobState::Running, "running"},
      {ExportJobState::Completed, "completed"}, {ExportJobState::Cancelled, "cancelled"},
      {ExportJobState::Failed, "failed"},
  };
  for (const auto& [state, text] : states) {
    // The search includes the quotes around the name, so only the complete spelling matches.
    EXPECT_NE(write_export_job(job(state)).find("\"state\":\"" + std::string(text) + "\""), std::string::npos);
  }
  const std::pair<archive::ExportStatus, const char*> statuses[] = {
      {archive::ExportStatus::Complete, "Complete"},
      {archive::ExportStatus::CompleteWithConversions, "CompleteWithConversions"},
      {archive::ExportStatus::CompleteWithWarnings, "CompleteWithWarnings"},
      {archive::ExportStatus::Incomplete, "Incomplete"},
      {archive::ExportStatus::Cancelled, "Cancelled"},
  };
  for (const auto& [status, text] : statuses) {
    ExportJob finished = job(ExportJobState::Completed);
    // Only the status matters here, so the other summary fields keep their defaults. A summary has
    // to be present, because without one the text has no status member at all.
    finished.summary = service::ExportSummary{.status = status};
    // The closing quote is needed: Complete is also the beginning of CompleteWithConversions and
    // CompleteWithWarnings, and without the quote the check for Complete would accept either of
    // them.
    EXPECT_NE(write_export_job(finished).find("\"status\":\"" + std::string(text) + "\""), std::string::npos);
  }
}

TEST_F(ExportJobShape, NoJobYetIsTheBareNullAndAJobIsItsSnapshot) {
  // The status without a job is the four characters null and not an object, so a reader must test
  // for it before looking up members.
  EXPECT_EQ(write_export_job_status(std::nullopt), "null");
  ExportJob running = job(ExportJobState::Running);
  running.done = 4;
  running.total = 9;
  // An engaged optional adds no wrapper: the text has the same form that write_export_job gives.
  expect_text(write_export_job_status(running),
              R"({"id":1,"format":"mbox","scopeLabel":"folder Inbox and its subfolders","state":"running",)"
              R"("done":4,"total":9,"attachments":0,"destination":"/home/me/out","elapsedMs":5,"error":null,)"
              R"("summary":null})");
}

TEST_F(AppInfoShape, ThreeKeysExactly) {
  // The whole text is compared, so a fourth key would fail the test too.
  expect_text(write_app_info({.version = "1.0.0", .platform = "linux", .ost_enabled = false}),
              R"({"version":"1.0.0","platform":"linux","ostEnabled":false})");
}

}  // namespace
}  // namespace shell
