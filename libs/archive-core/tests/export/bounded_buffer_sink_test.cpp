// Tests for the in-memory sink that holds converted messages: its own limit, the budget it
// shares with others, and the budget given back when a sink goes.
#include "export/bounded_buffer_sink.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string_view>

namespace archive {
namespace {

TEST(BoundedBufferSink, RefusesAWritePastItsOwnLimitAndKeepsWhatCameBefore) {
  BoundedBufferSink sink(10);
  ASSERT_TRUE(sink.write_all(std::string_view("12345")).has_value());
  EXPECT_FALSE(sink.write_all(std::string_view("678901")).has_value());
  EXPECT_TRUE(sink.overflowed());
  EXPECT_EQ(sink.bytes().size(), 5U);
}

TEST(BoundedBufferSink, SinksShareOneBudgetAndGiveBackWhatTheyHeldWhenTheyGo) {
  std::atomic<std::size_t> budget{12};
  std::optional<BoundedBufferSink> first(std::in_place, 100, &budget);
  BoundedBufferSink second(100, &budget);
  ASSERT_TRUE(first->write_all(std::string_view("12345678")).has_value());
  EXPECT_EQ(budget.load(), 4U);
  // Within the second sink's own limit, past what the budget has left.
  EXPECT_FALSE(second.write_all(std::string_view("abcde")).has_value());
  EXPECT_TRUE(second.overflowed());
  EXPECT_TRUE(second.bytes().empty());
  EXPECT_EQ(budget.load(), 4U);  // a refused write takes nothing

  first.reset();
  EXPECT_EQ(budget.load(), 12U);
  BoundedBufferSink third(100, &budget);
  EXPECT_TRUE(third.write_all(std::string_view("abcdefghijkl")).has_value());
  EXPECT_EQ(budget.load(), 0U);
}

TEST(BoundedBufferSink, TakesRoomAheadInStepsWithinItsLimitAndGivesAllOfItBack) {
  std::atomic<std::size_t> budget{1 << 20};
  {
    BoundedBufferSink sink(1 << 16, &budget);
    ASSERT_TRUE(sink.write_all(std::string_view("12345")).has_value());
    const std::size_t after_first = budget.load();
    EXPECT_LT(after_first, (1U << 20) - 5);  // more than the five bytes, ahead of the next writes
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(sink.write_all(std::string_view("0123456789")).has_value());
    EXPECT_EQ(budget.load(), after_first);  // a thousand bytes more fit in the room taken
    EXPECT_EQ(sink.bytes().size(), 1005U);
  }
  EXPECT_EQ(budget.load(), 1U << 20);
  {
    // A step never passes the sink's own limit.
    BoundedBufferSink small(100, &budget);
    ASSERT_TRUE(small.write_all(std::string_view("x")).has_value());
    EXPECT_GE(budget.load(), (1U << 20) - 100);
  }
  EXPECT_EQ(budget.load(), 1U << 20);
}

}  // namespace
}  // namespace archive
