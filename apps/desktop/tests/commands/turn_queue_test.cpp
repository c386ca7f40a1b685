// turn_queue_test.cpp - one turn at a time, handed on in the order the calls were queued.
#include "commands/turn_queue.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using shell::Turn;
using shell::TurnQueue;

TEST(TurnQueue, EachStartWaitsForTheTurnBeforeItAndTheyRunInQueuedOrder) {
  TurnQueue queue;
  std::vector<int> started;
  // Keeps each Turn alive after its start has returned. The queue stays busy until the slot is
  // reset, so the test decides when the next start may run.
  std::vector<std::optional<Turn>> held(3);
  for (int i = 0; i < 3; ++i) {
    // i is copied because starts 1 and 2 run after this loop has ended.
    queue.enqueue([&, i](Turn turn) {
      started.push_back(i);
      held[static_cast<std::size_t>(i)].emplace(std::move(turn));
    });
  }
  EXPECT_EQ(started, std::vector<int>{0});
  // The next start runs inside this reset, on the same thread, so the check below needs no
  // waiting.
  held[0].reset();
  EXPECT_EQ(started, (std::vector<int>{0, 1}));
  held[1].reset();
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
  held[2].reset();

  // Free again: the next start runs at once.
  bool ran = false;
  queue.enqueue([&](Turn) { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(TurnQueue, AStartThatThrowsOrIsEmptyGivesItsTurnUp) {
  TurnQueue queue;
  std::optional<Turn> first;
  std::vector<int> started;
  queue.enqueue([&](Turn turn) { first.emplace(std::move(turn)); });
  queue.enqueue([&](Turn) {
    started.push_back(1);
    throw std::runtime_error("lost");
  });
  queue.enqueue(TurnQueue::Start());
  queue.enqueue([&](Turn) { started.push_back(3); });
  // This one reset runs the rest of the queue: start 1 records itself and throws, the empty start
  // is passed over, and start 3 runs. The exception must not escape from here or stop the chain.
  first.reset();
  EXPECT_EQ(started, (std::vector<int>{1, 3}));
}

}  // namespace
