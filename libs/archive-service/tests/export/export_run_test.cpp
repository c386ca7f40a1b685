// export_run_test.cpp - whole export runs through the service: progress, the final record, the
// files Python reads back, cancelling, closing, and the archive left as it was.
#include <gtest/gtest.h>

#include <thread>

#include "archive/source/archive_source.hpp"
#include "export_test_support.hpp"
#include "fixtures.hpp"

namespace {

using namespace export_test;
using namespace std::chrono_literals;
using service::ExportFormat;
using service::ExportJobState;
using service::ExportScopeArchive;

constexpr std::uint32_t kItems = 24;

/// What every finished run must show: one record per change in order, a consistent report and
/// ledger that Python reads, a summary that agrees with them, and the archive untouched.
void expect_finished_run(const service::ExportJob& job, const std::vector<service::ExportJob>& snapshots,
                         bool cancelled) {
  ASSERT_TRUE(job.summary.has_value());
  EXPECT_FALSE(job.error.has_value());
  EXPECT_EQ(job.state, cancelled ? ExportJobState::Cancelled : ExportJobState::Completed);
  const auto& summary = *job.summary;
  EXPECT_EQ(job.done, summary.exported_items + summary.failed_items + summary.skipped_items);
  const fs::path folder = summary.output_dir;
  EXPECT_EQ(folder.string(), job.destination);
  EXPECT_EQ(summary.report_path, (folder / "export-report.json").string());
  EXPECT_EQ(summary.manifest_path, (folder / "manifest.csv").string());
  EXPECT_TRUE(fs::is_regular_file(summary.manifest_path));

  const auto report = python_json(summary.report_path);
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["status"], archive::to_string(summary.status));
  EXPECT_EQ(report["exported_items"], summary.exported_items);
  EXPECT_EQ(report["failed_items"], summary.failed_items);
  EXPECT_EQ(report["skipped_items"], summary.skipped_items);
  EXPECT_EQ(report["warnings_total"], summary.warnings_total);
  EXPECT_EQ(report["failures_total"], summary.failures_total);
  EXPECT_EQ(report["attachments"]["total"], job.attachments);
  EXPECT_EQ(report["attachments"]["converted"], summary.attachments.converted);
  EXPECT_EQ(report["source_items"], job.done);
  expect_ledger_files_consistent(folder, cancelled);

  ASSERT_GE(snapshots.size(), 3U);
  EXPECT_EQ(snapshots.front().state, ExportJobState::Preparing);
  EXPECT_EQ(snapshots[1].state, ExportJobState::Running);
  EXPECT_EQ(snapshots.back(), job);
  std::uint64_t last_done = 0;
  for (std::size_t n = 0; n + 1 < snapshots.size(); ++n) {
    const auto& snapshot = snapshots[n];
    EXPECT_EQ(snapshot.id, job.id);
    EXPECT_TRUE(service::is_unfinished(snapshot.state));
    EXPECT_FALSE(snapshot.summary.has_value());
    EXPECT_GE(snapshot.done, last_done);
    EXPECT_LE(snapshot.elapsed_ms, job.elapsed_ms);
    last_done = snapshot.done;
  }
}

class ExportRunTest : public ServiceFixture, public ::testing::WithParamInterface<ExportFormat> {};

TEST_P(ExportRunTest, AWholeRunOverATestArchive) {
  const fs::path& archive = synthetic_archive(kItems);
  const Fingerprint before = fingerprint(archive);
  (void)open(archive);
  const auto started = svc().start_export(GetParam(), ExportScopeArchive{}, (scratch.path() / "out").string());
  ASSERT_TRUE(started.has_value()) << started.error().message;
  const auto job = wait_finished([this] { return svc().export_job_status(); });
  ASSERT_TRUE(job.has_value());
  const auto snapshots = log.finished_snapshots();
  expect_finished_run(*job, snapshots, false);

  EXPECT_EQ(job->total, kItems);
  EXPECT_EQ(job->done, kItems);
  EXPECT_EQ(snapshots[1].total, kItems);
  // The exporter's last progress report completes the count and is never throttled away.
  ASSERT_GE(snapshots.size(), 4U);
  const auto& last_progress = snapshots[snapshots.size() - 2];
  EXPECT_EQ(last_progress.done, kItems);
  EXPECT_EQ(last_progress.total, kItems);
  EXPECT_EQ(last_progress.state, ExportJobState::Running);
  // Extraction skips the items without attachments, and a skipped item makes a run lossy.
  const bool extraction = GetParam() == ExportFormat::Attachments;
  const std::uint64_t exported = extraction ? kItems / 4 : kItems;
  EXPECT_EQ(job->summary->exported_items, exported);
  EXPECT_EQ(job->summary->skipped_items, kItems - exported);
  EXPECT_EQ(job->summary->lossless, !extraction);
  EXPECT_EQ(job->attachments, kItems / 4);

  const auto recorded = events.events();
  const auto started_events = events_of<service::ExportStarted>(recorded);
  ASSERT_EQ(started_events.size(), 1U);
  EXPECT_EQ(started_events[0], (service::ExportStarted{0, service::ExportScopeKind::Archive, GetParam()}));
  const auto finished = events_of<service::ExportFinished>(recorded);
  ASSERT_EQ(finished.size(), 1U);
  EXPECT_EQ(finished[0].exported, exported);
  EXPECT_EQ(finished[0].outcome,
            extraction ? service::ExportOutcome::LossyWithoutFailures : service::ExportOutcome::Lossless);
  EXPECT_EQ(finished[0].format, GetParam());

  svc().close_archive();
  EXPECT_EQ(fingerprint(archive), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportRunTest,
                         ::testing::Values(ExportFormat::Eml, ExportFormat::Mbox, ExportFormat::Attachments),
                         [](const auto& format) { return std::string(service::export_format_text(format.param)); });

class CancelTest : public ServiceFixture {};

TEST_F(CancelTest, CancelMidRunLeavesAConsistentCancelledRun) {
  const fs::path& archive = synthetic_archive(kItems);
  (void)open(archive);
  Gate gate;
  log.set_hook([&](const service::ExportJob& job) {
    if (job.state != ExportJobState::Running) return;
    // Waiting out the throttle here lets the exporter's report of the first item through.
    if (job.done == 0) std::this_thread::sleep_for(210ms);
    if (job.done >= 1 && job.done < job.total) gate.hold();
  });
  ASSERT_TRUE(svc().start_export(ExportFormat::Eml, ExportScopeArchive{}, (scratch.path() / "out").string()));
  ASSERT_TRUE(gate.wait_reached());
  EXPECT_TRUE(svc().cancel_export_job().has_value());
  EXPECT_EQ(svc().export_job_status()->state, ExportJobState::Running);  // it moves only when the exporter stops
  gate.release();

  const auto job = wait_finished([this] { return svc().export_job_status(); });
  ASSERT_TRUE(job.has_value());
  expect_finished_run(*job, log.finished_snapshots(), true);
  EXPECT_EQ(job->summary->status, archive::ExportStatus::Cancelled);
  EXPECT_GE(job->summary->exported_items, 1U);
  EXPECT_GE(job->summary->skipped_items, 1U);
  EXPECT_EQ(job->done, kItems);
  const auto cancelled = events_of<service::ExportCancelled>(events.events());
  ASSERT_EQ(cancelled.size(), 1U);
  EXPECT_EQ(cancelled[0].exported, job->summary->exported_items);
  EXPECT_TRUE(events_of<service::ExportFinished>(events.events()).empty());
  EXPECT_FALSE(svc().cancel_export_job().has_value());
}

TEST_F(CancelTest, CancelBeforeTheFirstItemExportsNothing) {
  (void)open(synthetic_archive(kItems));
  Gate gate;
  log.set_hook([&](const service::ExportJob& job) {
    if (job.state == ExportJobState::Running) gate.hold();
  });
  ASSERT_TRUE(svc().start_export(ExportFormat::Attachments, ExportScopeArchive{}, (scratch.path() / "out").string()));
  ASSERT_TRUE(gate.wait_reached());
  EXPECT_TRUE(svc().cancel_export_job().has_value());
  gate.release();
  const auto job = wait_finished([this] { return svc().export_job_status(); });
  ASSERT_TRUE(job.has_value());
  expect_finished_run(*job, log.finished_snapshots(), true);
  EXPECT_EQ(job->summary->exported_items, 0U);
  EXPECT_EQ(job->summary->skipped_items, kItems);
}

TEST_F(CancelTest, ClosingTheArchiveStopsTheJob) {
  constexpr std::uint32_t kMany = 400;
  const fs::path& archive = synthetic_archive(kMany);
  const Fingerprint before = fingerprint(archive);
  (void)open(archive);
  Gate gate;
  log.set_hook([&](const service::ExportJob& job) {
    if (job.state == ExportJobState::Running && job.done == 0) gate.hold();
  });
  ASSERT_TRUE(svc().start_export(ExportFormat::Mbox, ExportScopeArchive{}, (scratch.path() / "out").string()));
  ASSERT_TRUE(gate.wait_reached());
  std::thread closer([this] { svc().close_archive(); });
  // The close raises the cancel flag and then waits for the job thread, held here until then.
  std::this_thread::sleep_for(200ms);
  gate.release();
  closer.join();

  const auto job = svc().export_job_status();
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->state, ExportJobState::Cancelled);
  expect_finished_run(*job, log.finished_snapshots(), true);
  EXPECT_LT(job->summary->exported_items, kMany);
  EXPECT_EQ(fingerprint(archive), before);
}

// A run the user cancels after an item was lost: the report reads Incomplete and keeps the
// failure and the counts, and the job, which is what the page reads, ends cancelled.
TEST(CancelAfterALoss, TheJobEndsCancelledAndTheReportKeepsTheLoss) {
  // No item of the synthetic archives has this node id: reading it fails.
  constexpr std::uint32_t kNoSuchItem = 0x7FFFFFE4;
  const fs::path& archive = synthetic_archive(kItems);
  auto source = archive::ArchiveSource::open(archive);
  ASSERT_TRUE(source.has_value());
  // Built whole rather than by an insert at the front, which g++ 12 at -O2 wrongly reports as a
  // possible null dereference.
  const std::vector<std::uint32_t> items = source->item_ids();
  std::vector<std::uint32_t> ids(items.size() + 1, kNoSuchItem);
  std::copy(items.begin(), items.end(), ids.begin() + 1);
  for (const ExportFormat format : {ExportFormat::Eml, ExportFormat::Mbox, ExportFormat::Attachments}) {
    SCOPED_TRACE(std::string(service::export_format_text(format)));
    archive::testing::ScratchFolder scratch;
    // The gate and the log outlive the jobs, whose end joins the job thread.
    Gate gate;
    JobLog log;
    service::ExportJobs jobs;
    log.set_hook([&](const service::ExportJob& job) {
      if (job.state != ExportJobState::Running) return;
      // Waiting out the throttle here lets the report of the lost first item through.
      if (job.done == 0) std::this_thread::sleep_for(210ms);
      if (job.done >= 1 && job.done < job.total) gate.hold();
    });
    jobs.set_progress_listener(log.listener());
    service::ExportRequest request;
    request.source_path = archive;
    request.destination = scratch.path() / "out";
    request.format = format;
    request.scope_kind = service::ExportScopeKind::Selection;
    request.item_ids = ids;
    ASSERT_TRUE(jobs.start_export_job(std::move(request)).has_value());
    ASSERT_TRUE(gate.wait_reached());
    EXPECT_TRUE(jobs.cancel_export_job().has_value());
    gate.release();

    const auto job = wait_finished([&] { return jobs.export_job_status(); });
    ASSERT_TRUE(job.has_value());
    expect_finished_run(*job, log.finished_snapshots(), true);
    EXPECT_EQ(job->summary->status, archive::ExportStatus::Incomplete);
    EXPECT_EQ(job->summary->failed_items, 1U);
    EXPECT_GE(job->summary->failures_total, 1U);
    EXPECT_GE(job->summary->skipped_items, 1U);
    EXPECT_FALSE(job->summary->lossless);
  }
}

/// The real samples, each exported whole in every format.
class SampleExportTest : public ServiceFixture,
                         public ::testing::WithParamInterface<std::tuple<std::string, ExportFormat>> {};

TEST_P(SampleExportTest, ExportsTheWholeSample) {
  QUILLMERE_REQUIRE_SAMPLE(sample, std::get<0>(GetParam()));
  const Fingerprint before = fingerprint(sample);
  const auto opened = open(sample);
  const auto started =
      svc().start_export(std::get<1>(GetParam()), ExportScopeArchive{}, (scratch.path() / "out").string());
  ASSERT_TRUE(started.has_value()) << started.error().message;
  const auto job = wait_finished([this] { return svc().export_job_status(); });
  ASSERT_TRUE(job.has_value());
  if (job->error) FAIL() << job->error->message;
  expect_finished_run(*job, log.finished_snapshots(), false);
  EXPECT_EQ(job->total, opened.archive.item_count);
  EXPECT_EQ(job->done, job->total);
  const auto& summary = *job->summary;
  EXPECT_EQ(summary.exported_items + summary.failed_items + summary.skipped_items, job->total);
  if (std::get<1>(GetParam()) != ExportFormat::Attachments) {
    EXPECT_EQ(summary.skipped_items, 0U);
  }
  svc().close_archive();
  EXPECT_EQ(fingerprint(sample), before);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleExportTest,
                         ::testing::Combine(::testing::Values("sample-large.pst", "sample-bodies.pst"),
                                            ::testing::Values(ExportFormat::Eml, ExportFormat::Mbox,
                                                              ExportFormat::Attachments)),
                         [](const auto& run) {
                           std::string name = std::get<0>(run.param).substr(0, std::get<0>(run.param).find('.'));
                           std::erase(name, '-');
                           return name + "_" + std::string(service::export_format_text(std::get<1>(run.param)));
                         });

}  // namespace
