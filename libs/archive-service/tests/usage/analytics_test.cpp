// analytics_test.cpp - launches, usage sessions and their counters, and emitting to the sink.
#include "service/usage/analytics.hpp"

#include <mutex>
#include <regex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using service::Analytics;
using service::UsageCounter;
using service::UsageEvent;

/// A sink that keeps every event it is given, from any thread.
struct RecordingSink {
  // Held by pointer so that copies of the sink, called from other threads, all use the same lock
  // and the same list.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<UsageEvent>> events = std::make_shared<std::vector<UsageEvent>>();

  // Captures the two pointers and not this, so the sink stays usable even after the RecordingSink
  // is gone.
  [[nodiscard]] service::UsageSink sink() const {
    return [mutex = mutex, events = events](const UsageEvent& event) {
      const std::lock_guard lock(*mutex);
      events->push_back(event);
    };
  }
  // Empties the list while reading it: each call returns just the events since the one before,
  // which lets a test check one phase at a time.
  [[nodiscard]] std::vector<UsageEvent> taken() const {
    const std::lock_guard lock(*mutex);
    return std::exchange(*events, {});
  }
};

TEST(Analytics, ALaunchWithoutADataFolderIsAFirstLaunch) {
  const RecordingSink recording;
  const Analytics analytics = Analytics::create(recording.sink(), std::nullopt);
  EXPECT_TRUE(analytics.record().first_run);
  analytics.record_launch();
  // A first run emits two events, FirstLaunch and then Launch with the count 1; the vector
  // comparison fixes that order too.
  EXPECT_EQ(recording.taken(), (std::vector<UsageEvent>{service::FirstLaunch{}, service::Launch{1}}));
}

TEST(Analytics, CountingWithoutASessionChangesNothingAndEndingItEmitsNothing) {
  const RecordingSink recording;
  const Analytics analytics = Analytics::create(recording.sink(), std::nullopt);
  // No session is open yet, so these two calls must leave nothing behind for the session started
  // below to pick up.
  analytics.count(UsageCounter::searches);
  analytics.store_attachments_indexed(5);
  analytics.end_session();
  EXPECT_TRUE(recording.taken().empty());
  analytics.start_session();
  analytics.end_session();
  const auto events = recording.taken();
  // A session in which nothing was counted still gives a summary, with its counts at 0.
  ASSERT_EQ(events.size(), 1U);
  const auto& summary = std::get<service::SessionSummary>(events[0]);
  EXPECT_EQ(summary.searches, 0U);
  EXPECT_EQ(summary.attachments_indexed, 0U);
  // The first end_session already closed the session, so a repeated call has nothing to report.
  analytics.end_session();
  EXPECT_TRUE(recording.taken().empty());
}

TEST(Analytics, TheSummaryCarriesEveryCountTheDurationAndTheTwoFlags) {
  const RecordingSink recording;
  const Analytics analytics = Analytics::create(recording.sink(), std::nullopt);
  const Analytics copy = analytics;  // copies share the session slot
  analytics.start_session();
  // The five plain counters get different numbers, so a count that lands in the wrong field shows
  // up. exports_requested is counted twice but comes out as a flag, true; exports_started is not
  // counted and stays false.
  const std::pair<UsageCounter, int> counts[] = {
      {UsageCounter::items_opened, 5},      {UsageCounter::items_with_attachments_opened, 2},
      {UsageCounter::searches, 3},          {UsageCounter::emls_saved, 1},
      {UsageCounter::attachments_saved, 4}, {UsageCounter::exports_requested, 2},
  };
  for (const auto& [counter, times] : counts) {
    // Counting goes through the copy and ending through the original, so the summary is complete
    // only if both reach one session.
    for (int i = 0; i < times; ++i) copy.count(counter);
  }
  copy.store_attachments_indexed(17);
  // Gives the duration a known floor of 20 ms. The ceiling of 60,000 below is wide enough for a
  // slow machine and still catches a wrong unit or starting point.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  analytics.end_session();
  const auto events = recording.taken();
  ASSERT_EQ(events.size(), 1U);
  auto summary = std::get<service::SessionSummary>(events[0]);
  EXPECT_GE(summary.duration_ms, 20U);
  EXPECT_LT(summary.duration_ms, 60'000U);
  // The duration differs from run to run, so it is set to 0 after the range check and the rest can
  // be compared as one value.
  summary.duration_ms = 0;
  EXPECT_EQ(summary, (service::SessionSummary{.items_opened = 5,
                                              .items_with_attachments_opened = 2,
                                              .searches = 3,
                                              .emls_saved = 1,
                                              .attachments_saved = 4,
                                              .attachments_indexed = 17,
                                              .duration_ms = 0,
                                              .exports_requested = true,
                                              .exports_started = false}));
}

TEST(Analytics, AStartedSessionDropsTheOneBeforeItWithoutASummary) {
  const RecordingSink recording;
  const Analytics analytics = Analytics::create(recording.sink(), std::nullopt);
  analytics.start_session();
  analytics.count(UsageCounter::exports_started);
  // Replaces the open session together with its exports_started count, and emits nothing for it;
  // only the end_session below yields a summary.
  analytics.start_session();
  EXPECT_TRUE(recording.taken().empty());
  analytics.end_session();
  const auto events = recording.taken();
  ASSERT_EQ(events.size(), 1U);
  // False shows that the new session began from zero and did not take over the count of the
  // dropped one.
  EXPECT_FALSE(std::get<service::SessionSummary>(events[0]).exports_started);
}

TEST(Analytics, CountsFromManyThreadsAreAllKept) {
  const RecordingSink recording;
  const Analytics analytics = Analytics::create(recording.sink(), std::nullopt);
  analytics.start_session();
  constexpr int kThreads = 4;
  constexpr int kCounts = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread works on its own copy of the handle, yet all of them count into one session: 4 *
    // 2000 = 8000. An update lost between threads would leave the total lower.
    threads.emplace_back([analytics] {
      for (int i = 0; i < kCounts; ++i) analytics.count(UsageCounter::items_opened);
    });
  }
  // The joins must come before end_session, as counts arriving after the end would find no session
  // and be dropped.
  for (std::thread& thread : threads) thread.join();
  analytics.end_session();
  const auto events = recording.taken();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(std::get<service::SessionSummary>(events[0]).items_opened, static_cast<std::uint64_t>(kThreads * kCounts));
}

TEST(Analytics, EmitHandsTheEventToTheSinkAndSurvivesAFailingOne) {
  const RecordingSink recording;
  const Analytics analytics = Analytics::create(recording.sink(), std::nullopt);
  const UsageEvent events[] = {
      service::OpenRequested{},
      service::ArchiveOpened{.size_bytes = 1, .item_count = 2, .folder_count = 3, .opened_in_ms = 4},
      service::OpenFailed{.file_size = std::nullopt, .category = service::OpenFailureCategory::NotPst},
      service::BulkExportClicked{.format = service::ExportFormat::Mbox, .scope = service::ExportScopeKind::Folder},
      service::ExportFailed{.elapsed_ms = 9},
  };
  for (const UsageEvent& event : events) analytics.emit(event);
  // Comparing whole vectors checks the order of the events as well as their fields.
  EXPECT_EQ(recording.taken(), std::vector<UsageEvent>(std::begin(events), std::end(events)));
  // The initialiser above sets only elapsed_ms, so this value comes from the type itself.
  EXPECT_EQ(std::get<service::ExportFailed>(events[4]).value, 4);

  const Analytics failing =
      Analytics::create([](const UsageEvent&) { throw std::runtime_error("sink failed"); }, std::nullopt);
  // Passes only if emit keeps the sink's exception to itself, since one that escaped would fail
  // the test.
  failing.emit(service::OpenRequested{});
  Analytics::discarding().emit(service::OpenRequested{});
}

TEST(Analytics, TheDiscardingHandleHasAFreshRecord) {
  const Analytics analytics = Analytics::discarding();
  // Lowercase hex in groups of 8, 4, 4, 4 and 12 digits. regex_match has to cover the whole
  // string, so extra characters at either end fail.
  static const std::regex kForm("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(analytics.record().install_id, kForm)) << analytics.record().install_id;
  EXPECT_EQ(analytics.record().launch_count, 1U);
  EXPECT_TRUE(analytics.record().first_run);
  analytics.record_launch();  // goes nowhere
}

TEST(OpenFailureCategory, GroupsTheOpenErrors) {
  using service::ApiErrorCode;
  using service::OpenFailureCategory;
  // Several codes share a category: the three format errors become UnsupportedFormat, and the
  // codes that say nothing about the file, such as INVALID_QUERY, become Other.
  const std::pair<ApiErrorCode, OpenFailureCategory> cases[] = {
      {ApiErrorCode::NOT_FOUND, OpenFailureCategory::NotFound},
      {ApiErrorCode::NOT_A_PST, OpenFailureCategory::NotPst},
      {ApiErrorCode::ANSI_UNSUPPORTED, OpenFailureCategory::UnsupportedFormat},
      {ApiErrorCode::OST_NOT_SUPPORTED, OpenFailureCategory::UnsupportedFormat},
      {ApiErrorCode::UNKNOWN_VERSION, OpenFailureCategory::UnsupportedFormat},
      {ApiErrorCode::HEADER_TRUNCATED, OpenFailureCategory::Truncated},
      {ApiErrorCode::IO, OpenFailureCategory::Unreadable},
      {ApiErrorCode::NO_ARCHIVE_OPEN, OpenFailureCategory::Other},
      {ApiErrorCode::INVALID_QUERY, OpenFailureCategory::Other},
      {ApiErrorCode::INTERNAL, OpenFailureCategory::Other},
  };
  for (const auto& [code, category] : cases) {
    // All cases share one EXPECT line, so the trace is what names the failing code.
    SCOPED_TRACE(service::api_error_code_name(code));
    EXPECT_EQ(service::open_failure_category(code), category);
  }
}

}  // namespace
