// start_export_test.cpp - the export command's refusals, its scopes and labels, and the one job
// at a time.
#include <gtest/gtest.h>

#include <barrier>
#include <fstream>
#include <thread>

#include "export_test_support.hpp"
#include "python_checker.hpp"
#include "service/export/export_jobs.hpp"
#include "service_archive.hpp"
#include "session/item_id.hpp"

namespace {

using namespace export_test;
using service::ApiErrorCode;
using service::ExportFormat;
using service::ExportJobState;
using service::ExportScopeArchive;
using service::ExportScopeFolder;
using service::ExportScopeSelection;
using service::testing::item_nid;

constexpr std::string_view kDestinationHint =
    "Pick a folder you can write to and a file name that is not the archive itself.";

/// An inbox of three items, a folder without a name holding one item, and below it a folder
/// holding two more.
class ScopeArchive {
 public:
  static constexpr std::uint32_t kUnnamed = service::testing::folder_nid(0);
  static constexpr std::uint32_t kBelow = service::testing::folder_nid(1);

  ScopeArchive() {
    archive_.add_folder(kUnnamed, service::testing::kTopFolder, "");
    archive_.add_folder(kBelow, kUnnamed, "Below");
    for (std::uint32_t n = 0; n < 6; ++n) {
      pst_writer::messaging::MessageDraft mail{.message_class = "IPM.Note", .subject = fmt::format("mail {}", n)};
      mail.body = "text";
      archive_.add_item(item_nid(n), mail, n < 3 ? service::testing::kInbox : (n < 4 ? kUnnamed : kBelow));
    }
  }
  const fs::path& path() { return archive_.path(); }

 private:
  service::testing::ServiceArchive archive_;
};

class StartExportTest : public ServiceFixture {
 protected:
  void SetUp() override { opened = open(archive.path()); }
  [[nodiscard]] std::string id(std::uint32_t nid, std::uint64_t generation = 1) const {
    return service::format_item_id(generation, nid);
  }
  [[nodiscard]] fs::path out(std::string_view name) const { return scratch.path() / name; }
  /// Waits for the job that a test started to end, so the next test finds no job thread.
  void finish() {
    (void)wait_finished([this] { return svc().export_job_status(); });
  }

  ScopeArchive archive;
  service::OpenedArchive opened;
};

TEST_F(StartExportTest, WithoutAnArchiveNothingStarts) {
  svc().close_archive();
  const auto started = svc().start_export(ExportFormat::Eml, ExportScopeArchive{}, out("x").string());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().code, ApiErrorCode::NO_ARCHIVE_OPEN);
  EXPECT_FALSE(fs::exists(out("x")));
}

TEST_F(StartExportTest, BlankOrRelativeDestinationsAreRefused) {
  for (const std::string_view destination : {"", "   ", "\t\u3000\n", "exports", "relative/folder", "./here"}) {
    SCOPED_TRACE(std::string(destination));
    const auto started = svc().start_export(ExportFormat::Eml, ExportScopeArchive{}, destination);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().code, ApiErrorCode::DESTINATION_INVALID);
    EXPECT_EQ(started.error().title, "Choose a different location");
    EXPECT_EQ(started.error().message, "Choose a folder to export into.");
    EXPECT_EQ(started.error().hint, kDestinationHint);
  }
  {
    SCOPED_TRACE("a NUL byte, which would end the path at the folder before it");
    const std::string with_nul = out("a").string() + std::string("\0b", 2);
    const auto started = svc().start_export(ExportFormat::Eml, ExportScopeArchive{}, with_nul);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().message, "Choose a folder to export into.");
    EXPECT_FALSE(fs::exists(out("a")));
  }
  EXPECT_FALSE(svc().export_job_status().has_value());
  EXPECT_FALSE(fs::exists("exports"));
}

TEST_F(StartExportTest, AFileAsDestinationCreatesNothing) {
  std::ofstream(out("taken.txt")) << "x";
  const auto before = entries(scratch.path());
  const auto started = svc().start_export(ExportFormat::Mbox, ExportScopeArchive{}, out("taken.txt").string());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().code, ApiErrorCode::DESTINATION_INVALID);
  EXPECT_EQ(started.error().message, "That is a file. Choose a folder to export into.");
  EXPECT_EQ(entries(scratch.path()), before);
  EXPECT_EQ(archive::testing::read_file(out("taken.txt")), "x");

  // A folder below a file cannot be made.
  const auto below = svc().start_export(ExportFormat::Mbox, ExportScopeArchive{}, (out("taken.txt") / "in").string());
  ASSERT_FALSE(below.has_value());
  EXPECT_TRUE(below.error().message.starts_with("The folder could not be created: ")) << below.error().message;
  EXPECT_EQ(entries(scratch.path()), before);
  EXPECT_FALSE(svc().export_job_status().has_value());
}

TEST_F(StartExportTest, MissingFoldersAreMadeAndTheDestinationIsCanonical) {
  const fs::path wanted = scratch.path() / "a" / "b" / ".." / "c";
  const auto started = svc().start_export(ExportFormat::Eml, ExportScopeArchive{}, wanted.string());
  ASSERT_TRUE(started.has_value()) << started.error().message;
  EXPECT_EQ(started->destination, fs::canonical(scratch.path() / "a" / "c").string());
  EXPECT_EQ(started->scope_label, "the whole archive");
  EXPECT_EQ(started->state, ExportJobState::Preparing);
  EXPECT_EQ(started->total, 0U);
  EXPECT_EQ(started->id, 1U);
  finish();
}

TEST_F(StartExportTest, SelectionsKeepOrderAndRepeats) {
  const auto started = svc().start_export(
      ExportFormat::Eml, ExportScopeSelection{{id(item_nid(2)), id(item_nid(0)), id(item_nid(2)), id(item_nid(1))}},
      out("sel").string());
  ASSERT_TRUE(started.has_value()) << started.error().message;
  EXPECT_EQ(started->scope_label, "4 selected emails");
  // The label counts the selection as chosen; the exporter exports a repeated id once, at its
  // first place, so the job counts it once from the start and its total never shrinks.
  EXPECT_EQ(started->total, 3U);
  const auto done = wait_finished([this] { return svc().export_job_status(); });
  ASSERT_TRUE(done && done->summary);
  EXPECT_EQ(done->total, 3U);
  EXPECT_EQ(done->summary->exported_items, 3U);
  // The items went out in the order chosen, not the archive's: the manifest, read by Python's
  // csv, lists them so.
  const auto rows = archive::testing::run_checker("read_csv.py", {done->summary->manifest_path});
  ASSERT_EQ(rows.exit_code, 0) << rows.output;
  std::vector<std::string> subjects;
  const auto table = nlohmann::json::parse(rows.output);
  for (std::size_t row = 1; row < table.size(); ++row) subjects.push_back(table[row][6].get<std::string>());
  EXPECT_EQ(subjects, (std::vector<std::string>{"mail 2", "mail 0", "mail 1"}));

  const auto one = svc().start_export(ExportFormat::Eml, ExportScopeSelection{{id(item_nid(1))}}, out("one").string());
  ASSERT_TRUE(one.has_value()) << one.error().message;
  EXPECT_EQ(one->scope_label, "1 selected email");
  finish();
}

TEST_F(StartExportTest, SelectionRefusals) {
  struct Case {
    std::vector<std::string> ids;
    ApiErrorCode code;
    std::string message;
  };
  const std::vector<Case> cases{
      {{}, ApiErrorCode::DESTINATION_INVALID, "Select at least one email first."},
      {{id(item_nid(0)), "not-an-id"}, ApiErrorCode::ITEM_NOT_FOUND, ""},
      {{id(item_nid(0), 7)}, ApiErrorCode::ITEM_NOT_FOUND, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ids.empty() ? "(none)" : c.ids.back());
    const auto started = svc().start_export(ExportFormat::Eml, ExportScopeSelection{c.ids}, out("sel").string());
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().code, c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(started.error().message, c.message);
    }
  }
  EXPECT_FALSE(svc().export_job_status().has_value());
}

TEST_F(StartExportTest, AnIdOfAnEarlierOpenIsRefused) {
  const std::string first = id(item_nid(0));
  (void)open(archive.path());
  const auto started = svc().start_export(ExportFormat::Eml, ExportScopeSelection{{first}}, out("old").string());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().code, ApiErrorCode::ITEM_NOT_FOUND);
  EXPECT_FALSE(svc().export_job_status().has_value());
  EXPECT_TRUE(svc().start_export(ExportFormat::Eml, ExportScopeSelection{{id(item_nid(0), 2)}}, out("new").string()));
  finish();
}

TEST_F(StartExportTest, FolderScopesAndTheirLabels) {
  struct Case {
    std::uint32_t folder;
    bool subfolders;
    std::string label;
    std::uint64_t total;
  };
  const std::vector<Case> cases{
      {service::testing::kInbox, false, "folder Inbox", 3},
      {service::testing::kInbox, true, "folder Inbox and its subfolders", 3},
      {ScopeArchive::kUnnamed, false, "folder (unnamed)", 1},
      {ScopeArchive::kUnnamed, true, "folder (unnamed) and its subfolders", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto started =
        svc().start_export(ExportFormat::Mbox, ExportScopeFolder{id(c.folder), c.subfolders}, out(c.label).string());
    ASSERT_TRUE(started.has_value()) << started.error().message;
    EXPECT_EQ(started->scope_label, c.label);
    EXPECT_EQ(started->total, c.total);
    finish();
  }
  for (const std::string& bad : {id(item_nid(0)), id(0x12345), id(service::testing::kInbox, 9)}) {
    SCOPED_TRACE(bad);
    const auto refused = svc().start_export(ExportFormat::Mbox, ExportScopeFolder{bad, true}, out("bad").string());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, ApiErrorCode::ITEM_NOT_FOUND);
  }
}

TEST_F(StartExportTest, ASecondStartWhileOneRunsIsRefused) {
  Gate gate;
  log.set_hook([&](const service::ExportJob& job) {
    if (job.id == 1 && job.state == ExportJobState::Running) gate.hold();
  });
  const auto first = svc().start_export(ExportFormat::Eml, ExportScopeArchive{}, out("first").string());
  ASSERT_TRUE(first.has_value()) << first.error().message;
  ASSERT_TRUE(gate.wait_reached());

  const auto second = svc().start_export(ExportFormat::Mbox, ExportScopeArchive{}, out("second").string());
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().code, ApiErrorCode::DESTINATION_INVALID);
  EXPECT_EQ(second.error().title, "An export is already running");
  EXPECT_EQ(second.error().message, "Wait for the current export to finish, or cancel it first.");
  EXPECT_EQ(second.error().hint, "You can keep browsing while it runs.");
  EXPECT_EQ(svc().export_job_status()->id, 1U);
  EXPECT_TRUE(fs::exists(out("second")));  // the destination check ran before the controller refused

  gate.release();
  const auto done = wait_finished([this] { return svc().export_job_status(); });
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->state, ExportJobState::Completed);
  const auto third = svc().start_export(ExportFormat::Mbox, ExportScopeArchive{}, out("third").string());
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(third->id, 2U);
  finish();
}

TEST_F(StartExportTest, CancelWithoutAnUnfinishedJobIsRefused) {
  const auto expect_refused = [this] {
    const auto cancelled = svc().cancel_export_job();
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().code, ApiErrorCode::ITEM_NOT_FOUND);
    EXPECT_EQ(cancelled.error().title, "No export is running");
    EXPECT_EQ(cancelled.error().message, "There is no export to cancel.");
    EXPECT_EQ(cancelled.error().hint, "Start an export first.");
  };
  EXPECT_FALSE(svc().export_job_status().has_value());
  expect_refused();
  ASSERT_TRUE(svc().start_export(ExportFormat::Eml, ExportScopeArchive{}, out("done").string()));
  finish();
  expect_refused();
  EXPECT_EQ(svc().export_job_status()->state, ExportJobState::Completed);
}

// Starts that overlap in time are taken one after the other: while the first accepted job is
// held, every other start is refused, and none of them cancels or replaces it.
TEST(ExportJobsStart, OverlappingStartsAcceptOneJob) {
  constexpr int kStarters = 6;
  constexpr int kRounds = 20;
  archive::testing::ScratchFolder scratch;
  for (int round = 0; round < kRounds; ++round) {
    // The log and the gate outlive the jobs, whose end joins the job thread: the thread may
    // still report a last snapshot after the status already reads completed.
    Gate gate;
    JobLog log;
    service::ExportJobs jobs;
    log.set_hook([&](const service::ExportJob& job) {
      if (job.state == ExportJobState::Running) gate.hold();
    });
    jobs.set_progress_listener(log.listener());
    std::barrier line_up(kStarters);
    std::atomic<int> accepted{0};
    std::vector<std::thread> starters;
    for (int n = 0; n < kStarters; ++n) {
      starters.emplace_back([&, n] {
        service::ExportRequest request;
        request.source_path = synthetic_archive(8);
        request.destination = scratch.path() / fmt::format("r{}-{}", round, n);
        line_up.arrive_and_wait();
        if (jobs.start_export_job(std::move(request))) accepted.fetch_add(1);
      });
    }
    for (auto& starter : starters) starter.join();
    EXPECT_EQ(accepted.load(), 1) << "round " << round;
    gate.release();
    const auto done = wait_finished([&] { return jobs.export_job_status(); });
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->state, ExportJobState::Completed) << "round " << round;
  }
}

// A stop that comes while a start is between starting the job's thread and holding it in the
// running slot still stops that job: the close, open or exit behind it leaves nothing running.
TEST(ExportJobsStart, AStopDuringAStartStopsTheJobItBegan) {
  using namespace std::chrono_literals;
  archive::testing::ScratchFolder scratch;
  // The gates and the log outlive the jobs, whose end joins the job thread.
  Gate started;
  Gate running;
  JobLog log;
  service::ExportJobs jobs;
  log.set_hook([&](const service::ExportJob& job) {
    if (job.state == ExportJobState::Running) running.hold();
  });
  jobs.set_progress_listener(log.listener());
  jobs.set_thread_started_hook([&] { started.hold(); });

  std::thread starter([&] {
    service::ExportRequest request;
    request.source_path = synthetic_archive(40);
    request.destination = scratch.path() / "out";
    EXPECT_TRUE(jobs.start_export_job(std::move(request)).has_value());
  });
  ASSERT_TRUE(started.wait_reached());
  std::thread stopper([&] { jobs.stop_running_job(); });
  std::this_thread::sleep_for(100ms);
  started.release();
  // The stop raises the job's cancel flag and waits for its thread, held before its first item.
  std::this_thread::sleep_for(100ms);
  running.release();
  stopper.join();
  starter.join();

  const auto job = jobs.export_job_status();
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->state, ExportJobState::Cancelled);
  ASSERT_TRUE(job->summary.has_value());
  EXPECT_EQ(job->summary->exported_items, 0U);
}

}  // namespace
