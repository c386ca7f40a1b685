// runtime_test.cpp - the runtime's guarantees: an abnormal end becomes the internal error, every
// call gets one reply, the number of tasks is bounded, and stopping waits for the running ones.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_harness.hpp"
#include "commands/answer.hpp"
#include "commands/runtime.hpp"

namespace {

using commands_test::ReplySlot;
using commands_test::Timeline;
using nlohmann::json;

// The rejection for any call that ends without a proper answer. It holds none of the exception's
// text: neither "boom" nor "x" from the tests below reaches the page.
const json kAbnormalEnd = json::parse(
    R"({"code":"INTERNAL","hint":"Try again. If it keeps happening, reopen the archive. The archive file was not )"
    R"(changed.","message":"An unexpected problem occurred while reading the archive.","sourceUnchanged":true,)"
    R"("title":"Something went wrong"})");

// Keeps the slot and timeline alive through shared pointers, so the test can read the reply after
// the task and its Answer are gone.
struct Recorded {
  std::shared_ptr<ReplySlot> slot = std::make_shared<ReplySlot>();
  std::shared_ptr<Timeline> timeline = std::make_shared<Timeline>();
  shell::Answer answer() { return shell::Answer(commands_test::recording_reply(slot, timeline, "test")); }
};

TEST(Runtime, ACallThatThrowsEndsAbnormallyAndItsTaskStillAnswers) {
  shell::Runtime runtime(2, 2, 8);
  Recorded recorded;
  // A task needs a ticket before it can run. The ticket is moved into the runtime with the work,
  // and it is what counts against the limit.
  auto ticket = runtime.admit();
  ASSERT_TRUE(ticket.has_value());
  std::atomic<bool> on_other_thread = false;
  const auto task_thread = std::this_thread::get_id();
  runtime.run_blocking<int>(
      std::move(*ticket),
      [&]() -> shell::Outcome<int> {
        // Despite its name, task_thread is the thread of the test itself, which makes the call.
        // The blocking work has to run on another one.
        on_other_thread = std::this_thread::get_id() != task_thread;
        throw std::runtime_error("boom");
      },
      [answer = recorded.answer()](shell::Outcome<int> outcome) mutable {
        // The throw arrives here as a failed outcome, so there is no int to convert and finish
        // sends the rejection instead.
        answer.finish(outcome, [](int value) { return std::to_string(value); });
      });
  EXPECT_EQ(recorded.slot->rejection(), kAbnormalEnd);
  EXPECT_TRUE(on_other_thread);
  // The rejection above may be read while the task is still winding up. Stopping first makes sure
  // that a second answer, if there were one, is counted below.
  runtime.stop_and_wait();
  EXPECT_EQ(recorded.slot->answers(), 1);
}

TEST(Runtime, ATaskThatThrowsOrForgetsToAnswerIsRefusedOnce) {
  shell::Runtime runtime(2, 2, 8);
  std::vector<Recorded> calls(3);
  auto first = runtime.admit();
  ASSERT_TRUE(first.has_value());
  // The Answer lives in the task's closure. When the task throws, the closure is destroyed with
  // its Answer unused, and the call must still be refused.
  runtime.spawn(std::move(*first), [answer = calls[0].answer()](shell::TaskTicket&) { throw std::logic_error("x"); });
  auto second = runtime.admit();
  ASSERT_TRUE(second.has_value());
  // Returns normally but drops its Answer unused, which ends the same way as a throw.
  runtime.spawn(std::move(*second), [answer = calls[1].answer()](shell::TaskTicket&) {});
  auto third = runtime.admit();
  ASSERT_TRUE(third.has_value());
  // The first answer wins: "1" is sent, and the later resolve and refusal have no effect.
  runtime.spawn(std::move(*third), [answer = calls[2].answer()](shell::TaskTicket&) mutable {
    answer.resolve("1");
    answer.resolve("2");
    answer.refuse_text("3");
  });
  runtime.stop_and_wait();
  EXPECT_EQ(calls[0].slot->rejection(), kAbnormalEnd);
  EXPECT_EQ(calls[1].slot->rejection(), kAbnormalEnd);
  EXPECT_EQ(calls[2].slot->json(), "1");
  for (auto& recorded : calls) EXPECT_EQ(recorded.slot->answers(), 1);
}

TEST(Runtime, AdmissionIsBoundedAndStopsWithTheRuntime) {
  // The last number is the limit on admitted tasks. With 2, the third admit is refused as Full
  // although neither ticket has been given any work yet.
  shell::Runtime runtime(1, 1, 2);
  auto first = runtime.admit();
  auto second = runtime.admit();
  ASSERT_TRUE(first && second);
  auto third = runtime.admit();
  ASSERT_FALSE(third.has_value());
  EXPECT_EQ(third.error(), shell::Runtime::Refused::Full);

  // Stopping waits for the admitted tasks: here until both tickets are gone.
  std::promise<void> release;
  std::atomic<bool> stopped = false;
  runtime.spawn(std::move(*first), [gate = release.get_future().share()](shell::TaskTicket&) { gate.wait(); });
  // Runs on its own thread because stop_and_wait blocks until both tickets are gone, and this test
  // still has to release them.
  auto stopper = std::async(std::launch::async, [&] {
    runtime.stop_and_wait();
    stopped = true;
  });
  // After 50 ms the stop must still be waiting: one task sits at the gate and the other ticket is
  // unspent.
  EXPECT_EQ(stopper.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Frees the first task. The second ticket was never spawned, so destroying it in the block below
  // must be enough to give its place back.
  release.set_value();
  { auto dropped = std::move(*second); }
  ASSERT_EQ(stopper.wait_for(commands_test::kPatience), std::future_status::ready);
  EXPECT_TRUE(stopped);
  auto late = runtime.admit();
  ASSERT_FALSE(late.has_value());
  // Both places are free again, so the reason is Stopping and not Full.
  EXPECT_EQ(late.error(), shell::Runtime::Refused::Stopping);
}

TEST(Runtime, TooManyCommandsAtOnceAreRefusedWithAPlainString) {
  auto timeline = std::make_shared<Timeline>();
  commands_test::FakePlatform platform(timeline);
  shell::Trace trace(shell::TraceSettings{});
  // No service is needed, since the pickers run without one.
  shell::Dispatcher dispatcher(nullptr, platform, trace);
  // Every picker holds its worker until released; the ones beyond the workers wait their turn.
  for (std::size_t i = 0; i <= shell::kMaxTasksInFlight; ++i) platform.script_pick(shell::PickCancelled{}, true);
  std::vector<std::shared_ptr<ReplySlot>> slots;
  // The bound is inclusive, so this sends one call more than may be in flight. None can finish
  // while the dialogs are held, so the last call is the one over the limit.
  for (std::size_t i = 0; i <= shell::kMaxTasksInFlight; ++i) {
    slots.push_back(std::make_shared<ReplySlot>());
    shell::PageCall call{"pick_export_folder", "{}", commands_test::recording_reply(slots.back(), timeline, "pick")};
    // True even for the call over the limit: its name is known, so the dispatcher takes it and
    // refuses through the reply.
    ASSERT_TRUE(dispatcher.dispatch(std::move(call)));
  }
  EXPECT_EQ(slots.back()->rejection(), json("command pick_export_folder refused: too many commands are running"));
  // One release lets all held dialogs go, including those still waiting for a worker, and every
  // admitted call then gets its null.
  platform.release_pick();
  for (std::size_t i = 0; i < shell::kMaxTasksInFlight; ++i) EXPECT_EQ(slots[i]->result(), nullptr);
}

}  // namespace
