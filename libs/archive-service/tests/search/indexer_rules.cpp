// indexer_rules.cpp - the speed-independent checks of an indexer run.
#include "indexer_rules.hpp"

#include <gtest/gtest.h>

namespace indexer_testing {

using namespace std::chrono_literals;

// Checks recorded writes and reports against limits that hold at any machine speed. Times are
// tested only as minimum gaps, which a slow machine can lengthen but not break.
void expect_flush_rule(const std::vector<WriteCall>& calls, Clock::time_point started) {
  for (std::size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "write " << k);
    EXPECT_LE(calls[k].documents.size(), 200U);
    // Only a short write before the last needs the 400 ms gap: for sizes 200, 37, 200, 13 just the
    // 37 is checked, from the return of the write before it.
    if (k + 1 == calls.size() || calls[k].documents.size() == 200) continue;
    const Clock::time_point previous = k == 0 ? started : calls[k - 1].returned;
    EXPECT_GE(calls[k].entered - previous, 400ms) << "a write of " << calls[k].documents.size() << " documents";
  }
}

void expect_report_rules(const std::vector<service::IndexStatus>& reports) {
  ASSERT_FALSE(reports.empty());
  std::uint64_t last_elapsed = 0;
  std::uint64_t last_indexed = 0;
  for (std::size_t k = 0; k < reports.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "report " << k);
    const service::IndexStatus& report = reports[k];
    const bool last = k + 1 == reports.size();
    // Works both ways: every report but the last must be Indexing, and the last must not be.
    EXPECT_EQ(report.state == service::IndexState::Indexing, !last);
    EXPECT_EQ(report.error.has_value(), report.state == service::IndexState::Failed);
    EXPECT_EQ(report.total, reports.front().total);
    EXPECT_GE(report.indexed, last_indexed);
    EXPECT_LE(report.indexed, report.total);
    if (report.state == service::IndexState::Indexing) {
      // The first report is measured from 0, and the final one is exempt: 260, 520, then a final
      // 530 passes.
      EXPECT_GE(report.elapsed_ms, last_elapsed + 250);
    }
    last_elapsed = report.elapsed_ms;
    last_indexed = report.indexed;
  }
}

std::vector<std::size_t> batch_sizes(const std::vector<WriteCall>& calls) {
  std::vector<std::size_t> sizes;
  for (const auto& call : calls) sizes.push_back(call.documents.size());
  return sizes;
}

}  // namespace indexer_testing
