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

}  // namespace
}  // namespace archive
