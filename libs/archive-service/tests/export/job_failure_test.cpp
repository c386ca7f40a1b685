// job_failure_test.cpp - how a job ends when the archive cannot be reopened, when the exporter
// gives up, when the run throws, and when the listener throws.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "export/run_export_job.hpp"
#include "export_test_support.hpp"
#include "service/errors/open_errors.hpp"
#include "service/export/export_jobs.hpp"

namespace {

using namespace export_test;
using service::ApiErrorCode;
using service::ExportFormat;
using service::ExportJobState;

constexpr std::uint32_t kFailingJobItems = 8;

class JobFailureTest : public ::testing::Test {
 protected:
  service::ExportRequest request(const fs::path& source, const fs::path& destination) {
    service::ExportRequest made;
    made.source_path = source;
    made.destination = destination;
    made.format = ExportFormat::Mbox;
    made.scope_kind = service::ExportScopeKind::Folder;
    made.scope_label = "folder Inbox";
    made.analytics = service::Analytics::create(events.sink(), std::nullopt);
    return made;
  }

  archive::testing::ScratchFolder scratch;
  EventLog events;
  JobLog log;
};

TEST_F(JobFailureTest, AnArchiveThatCannotBeReopenedFailsTheJobAndIdsGoOn) {
  service::ExportJobs jobs;
  jobs.set_progress_listener(log.listener());
  const fs::path gone = scratch.path() / "gone.pst";
  const auto first = jobs.start_export_job(request(gone, scratch.path() / "out"));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->id, 1U);
  const auto failed = wait_finished([&] { return jobs.export_job_status(); });
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->state, ExportJobState::Failed);
  EXPECT_FALSE(failed->summary.has_value());
  const auto reopened = archive::ArchiveSource::open(gone);
  ASSERT_FALSE(reopened.has_value());
  EXPECT_EQ(failed->error, service::map_open_error("gone.pst", reopened.error()));
  // Started, never finished nor failed: a job that could not reopen its archive emits nothing more.
  EXPECT_EQ(events_of<service::ExportStarted>(events.events()).size(), 1U);
  EXPECT_TRUE(events_of<service::ExportFailed>(events.events()).empty());
  const auto snapshots = log.finished_snapshots();
  ASSERT_EQ(snapshots.size(), 2U);
  EXPECT_EQ(snapshots[0].state, ExportJobState::Preparing);
  EXPECT_EQ(snapshots[1], *failed);

  const auto second = jobs.start_export_job(request(synthetic_archive(kFailingJobItems), scratch.path() / "out"));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->id, 2U);
  const auto done = wait_finished([&] { return jobs.export_job_status(); });
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->state, ExportJobState::Completed);
}

TEST_F(JobFailureTest, AnArchiveRemovedAfterTheStartFailsTheJobNamingIt) {
  const fs::path copy = scratch.path() / "copy.pst";
  fs::copy_file(synthetic_archive(kFailingJobItems), copy);
  auto config = service::ServiceConfig::over(scratch.path() / "cache");
  service::Service svc(std::move(config), service::IndexProgressListener{});
  ASSERT_TRUE(svc.open_archive(copy.string()).has_value());
  fs::remove(copy);
  ASSERT_TRUE(svc.start_export(ExportFormat::Eml, service::ExportScopeArchive{}, (scratch.path() / "out").string()));
  const auto failed = wait_finished([&] { return svc.export_job_status(); });
  ASSERT_TRUE(failed.has_value() && failed->error.has_value());
  EXPECT_EQ(failed->state, ExportJobState::Failed);
  EXPECT_NE(failed->error->message.find("copy.pst"), std::string::npos) << failed->error->message;
  EXPECT_FALSE(failed->summary.has_value());
}

TEST_F(JobFailureTest, AnExporterThatGivesUpFailsTheJobWithItsText) {
  service::ExportJobs jobs;
  // The service never hands a file over as the destination; the exporter refuses one itself.
  const fs::path file = scratch.path() / "a-file";
  std::ofstream(file) << "x";
  ASSERT_TRUE(jobs.start_export_job(request(synthetic_archive(kFailingJobItems), file)));
  const auto failed = wait_finished([&] { return jobs.export_job_status(); });
  ASSERT_TRUE(failed.has_value() && failed->error.has_value());
  EXPECT_EQ(failed->state, ExportJobState::Failed);
  EXPECT_EQ(failed->error->code, ApiErrorCode::IO);
  EXPECT_EQ(failed->error->title, "The export could not be completed");
  EXPECT_FALSE(failed->error->message.empty());
  EXPECT_EQ(failed->error->hint,
            "Check that the destination folder is writable and has free space. Your archive was not changed.");
  EXPECT_EQ(failed->total, kFailingJobItems);
  const auto failures = events_of<service::ExportFailed>(events.events());
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].value, 4U);
  EXPECT_EQ(failures[0].scope, service::ExportScopeKind::Folder);
  EXPECT_EQ(failures[0].format, ExportFormat::Mbox);
  EXPECT_EQ(archive::testing::read_file(file), "x");
}

TEST_F(JobFailureTest, AnExceptionEndsTheUnfinishedJobAsFailedWithItsText) {
  auto slot = std::make_shared<service::ExportStatusSlot>();
  slot->job = service::ExportJob{.id = 5, .state = ExportJobState::Preparing};
  auto listener = std::make_shared<const service::ExportProgressListener>(log.listener());
  const service::JobLink link{5, service::ExportClock::now(), slot, listener};
  const auto throwing = [](const service::ExportRequest&, archive::ArchiveSource&,
                           const archive::ExportOptions&) -> std::expected<archive::ExportReport, std::string> {
    throw std::runtime_error("disk on fire");
  };
  service::run_export_job_with(request(synthetic_archive(kFailingJobItems), scratch.path() / "out"), link,
                               std::make_shared<std::atomic<bool>>(false), throwing);
  ASSERT_TRUE(slot->job && slot->job->error);
  EXPECT_EQ(slot->job->state, ExportJobState::Failed);
  EXPECT_EQ(slot->job->error->code, ApiErrorCode::INTERNAL);
  EXPECT_EQ(slot->job->error->title, "Something went wrong");
  EXPECT_EQ(slot->job->error->message, "the export stopped: disk on fire");
  EXPECT_EQ(log.snapshots().back(), *slot->job);
  EXPECT_EQ(events_of<service::ExportFailed>(events.events()).size(), 1U);

  // A newer job in the slot is never touched by an older job's thread.
  slot->job = service::ExportJob{.id = 6, .state = ExportJobState::Running};
  service::run_export_job_with(request(synthetic_archive(kFailingJobItems), scratch.path() / "out"), link,
                               std::make_shared<std::atomic<bool>>(false), throwing);
  EXPECT_EQ(slot->job, (service::ExportJob{.id = 6, .state = ExportJobState::Running}));
}

TEST_F(JobFailureTest, AListenerThatThrowsDoesNotStopTheExport) {
  service::ExportJobs jobs;
  jobs.set_progress_listener([](const service::ExportJob&) { throw std::runtime_error("listener broke"); });
  ASSERT_TRUE(jobs.start_export_job(request(synthetic_archive(kFailingJobItems), scratch.path() / "out")));
  const auto done = wait_finished([&] { return jobs.export_job_status(); });
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->state, ExportJobState::Completed);
  EXPECT_EQ(done->done, kFailingJobItems);
}

}  // namespace
