// mbox_window_test.cpp - the mbox window: two batches per worker until messages have been
// appended, then as many items as half the held budget takes at their average size, never
// fewer than two batches nor more than sixteen per worker.
#include "export/mbox_window.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace archive {
namespace {

constexpr std::size_t kBudget = std::size_t{64} << 20;

TEST(MboxWindow, StartsAtTwoBatchesPerWorker) {
  EXPECT_EQ(MboxWindow(2, 32, kBudget).items(), 128u);
  EXPECT_EQ(MboxWindow(4, 32, kBudget).items(), 256u);
  EXPECT_EQ(MboxWindow(1, 1, kBudget).items(), 2u);
}

TEST(MboxWindow, FollowsTheAverageSizeOfTheMessagesAppendedWithinItsBounds) {
  const struct {
    std::vector<std::uint64_t> sizes;
    std::size_t items;
  } cases[] = {
      {{4'000}, 1024},                        // small messages: sixteen batches per worker
      {{0}, 1024},                            // an empty message counts as one byte
      {{64 * 1024}, 512},                     // half the budget at 64 KiB each
      {{32 * 1024, 96 * 1024}, 512},          // the average, not the last
      {{1 << 20}, 128},                       // a megabyte each: never fewer than two batches
      {{1 << 20, 4'000, 4'000, 4'000}, 128},  // 265 KB on average still leaves two batches
      {{std::uint64_t{1} << 40}, 128},
  };
  for (const auto& c : cases) {
    MboxWindow window(2, 32, kBudget);
    for (const std::uint64_t size : c.sizes) window.appended(size);
    SCOPED_TRACE(::testing::Message() << c.sizes.size() << " messages, first " << c.sizes.front());
    EXPECT_EQ(window.items(), c.items);
  }
}

TEST(MboxWindow, WidensAgainAsSmallMessagesFollowLargeOnes) {
  MboxWindow window(2, 32, kBudget);
  window.appended(1 << 20);
  ASSERT_EQ(window.items(), 128u);
  for (int i = 0; i < 10'000; ++i) window.appended(1'000);
  EXPECT_EQ(window.items(), 1024u);
}

}  // namespace
}  // namespace archive
