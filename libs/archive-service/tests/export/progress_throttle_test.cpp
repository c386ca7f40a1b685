// progress_throttle_test.cpp - one progress report per 200 ms, the first and the completing
// report always passing.
#include <gtest/gtest.h>

#include "export/export_progress.hpp"

namespace {

using namespace std::chrono_literals;
using service::ExportClock;
using service::ProgressThrottle;

TEST(ProgressThrottle, OneReportPer200MsExceptTheFirstAndTheCompletingOne) {
  const auto t0 = ExportClock::now();
  ProgressThrottle throttle(t0);
  EXPECT_TRUE(throttle.pass(0, 10, t0));           // the first always passes
  EXPECT_FALSE(throttle.pass(1, 10, t0 + 199ms));  // too soon
  EXPECT_TRUE(throttle.pass(2, 10, t0 + 200ms));
  EXPECT_FALSE(throttle.pass(3, 10, t0 + 390ms));  // dropped reports do not move the instant
  EXPECT_TRUE(throttle.pass(4, 10, t0 + 400ms));
  EXPECT_TRUE(throttle.pass(10, 10, t0 + 401ms));  // the completing report passes at once
  EXPECT_FALSE(throttle.pass(9, 10, t0 + 402ms));
}

TEST(ProgressThrottle, AnEmptyRunReportsAtOnce) {
  const auto t0 = ExportClock::now();
  ProgressThrottle throttle(t0);
  EXPECT_TRUE(throttle.pass(0, 0, t0));
  EXPECT_TRUE(throttle.pass(0, 0, t0 + 1ms));
}

}  // namespace
