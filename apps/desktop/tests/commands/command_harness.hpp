// command_harness.hpp - a fake platform, recording replies and a dispatcher over a real service,
// for the command tests.
//
// The fake platform records every event, title and opener call, and answers each pick from a
// script (optionally holding the picking thread until the test lets it go). Replies and events go
// onto one timeline, so a test can check that an event came before or after a reply. Every wait
// gives up after a minute, so that a fault fails the test instead of hanging it.
//
//   class OpenTest : public commands_test::CommandTest {};
//   TEST_F(OpenTest, Opens) {
//     auto reply = call("open_archive", json_args({{"path", archive.path().string()}}));
//     const nlohmann::json opened = reply->result();
//   }
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "scratch_folder.hpp"
#include "service/session/service.hpp"
#include "shell/commands/dispatcher.hpp"
#include "shell/commands/platform.hpp"
#include "shell/commands/trace.hpp"

namespace commands_test {

namespace fs = std::filesystem;

inline constexpr std::chrono::seconds kPatience{60};

/// Things that happened, in order: replies ("reply <command> resolve|reject") and events
/// ("event <name> <state>"), from any thread.
class Timeline {
 public:
  void add(std::string entry);
  [[nodiscard]] std::vector<std::string> entries();
  /// Position of the first entry equal to `entry`, or none.
  [[nodiscard]] std::optional<std::size_t> find(const std::string& entry);

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

/// One reply as the page would receive it.
class ReplySlot {
 public:
  void answer(bool resolved, std::string json);
  /// Waits for the answer; fails the test on timeout.
  [[nodiscard]] bool wait();
  [[nodiscard]] bool answered();
  [[nodiscard]] bool resolved();
  [[nodiscard]] std::string json();
  /// How many answers were given (exactly one is right).
  [[nodiscard]] int answers();
  /// The resolved value, parsed; fails the test for a rejection.
  [[nodiscard]] nlohmann::json result();
  /// The rejection, parsed; fails the test for a resolution.
  [[nodiscard]] nlohmann::json rejection();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int answers_ = 0;
  bool resolved_ = false;
  std::string json_;
};

/// A reply that writes into a slot and onto the timeline.
[[nodiscard]] std::unique_ptr<shell::PageReply> recording_reply(std::shared_ptr<ReplySlot> slot,
                                                                std::shared_ptr<Timeline> timeline,
                                                                std::string command);

class FakePlatform : public shell::Platform {
 public:
  explicit FakePlatform(std::shared_ptr<Timeline> timeline) : timeline_(std::move(timeline)) {}

  struct Event {
    std::string name;
    nlohmann::json payload;
    /// The payload as the page receives it, keys in their written order.
    std::string text;
  };

  void emit(std::string_view name, std::string payload) override;
  void set_title(std::string title) override;
  std::expected<void, std::string> open_uri(std::string_view uri) override;
  std::expected<void, std::string> open_folder(const fs::path& folder) override;
  shell::PickOutcome pick(shell::PickerKind kind) override;
  [[nodiscard]] std::string package_version() const override { return version_; }
  /// The package version the platform reports from now on.
  void report_version(std::string version) { version_ = std::move(version); }

  /// The next pick answers `outcome`; with `hold`, the picking thread waits for `release_pick`.
  void script_pick(shell::PickOutcome outcome, bool hold = false);
  /// Waits until a pick is waiting for its release; false on timeout.
  [[nodiscard]] bool wait_pick_held();
  void release_pick();
  /// The opener's answer from now on.
  void fail_opener(std::string description);

  [[nodiscard]] std::vector<Event> events();
  [[nodiscard]] std::vector<Event> events_named(std::string_view name);
  /// Waits until an event named `name` satisfies `wanted`; false on timeout.
  [[nodiscard]] bool wait_event(std::string_view name, const std::function<bool(const nlohmann::json&)>& wanted);
  [[nodiscard]] std::vector<std::string> titles();
  [[nodiscard]] std::vector<std::string> opened_uris();
  [[nodiscard]] std::vector<fs::path> opened_folders();
  [[nodiscard]] std::vector<shell::PickerKind> picks();

 private:
  std::string version_ = "0.1.0";
  std::shared_ptr<Timeline> timeline_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<std::string> titles_;
  std::vector<std::string> uris_;
  std::vector<fs::path> folders_;
  std::vector<shell::PickerKind> picks_;
  std::deque<std::pair<shell::PickOutcome, bool>> scripted_;
  bool pick_held_ = false;
  bool pick_released_ = false;
  std::optional<std::string> opener_failure_;
};

/// Trace lines meant for standard error, from any thread.
class CapturedLines {
 public:
  [[nodiscard]] shell::Trace::Sink sink();
  [[nodiscard]] std::vector<std::string> lines();

 private:
  std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::string>> lines_ = std::make_shared<std::vector<std::string>>();
};

/// The subjects of the small archive's two inbox items, newest first, and its attachment.
inline constexpr std::string_view kReportSubject = "Quarterly report";
inline constexpr std::string_view kLunchSubject = "Lunch plans";
inline constexpr std::string_view kAttachmentName = "notes.txt";
inline constexpr std::string_view kAttachmentText = "attachment bytes; | $HOME \"quoted\"";

/// An archive with an inbox of two items, the first with one text attachment; written once.
[[nodiscard]] const fs::path& small_archive();
/// A synthetic archive of `items` items in three folders; written once per size.
[[nodiscard]] const fs::path& synthetic_archive(std::uint32_t items);

/// A JSON argument object.
[[nodiscard]] std::string json_args(const nlohmann::json& object);

/// A dispatcher over a real service with a private cache, the fake platform and a trace that is
/// on (process start unset, so every line reads "[0 ms] ") and also writes to a file.
class CommandTest : public ::testing::Test {
 protected:
  CommandTest();
  ~CommandTest() override;

  /// Dispatches `command`; the slot of its reply. Fails the test when the name is not taken.
  std::shared_ptr<ReplySlot> call(const std::string& command, const std::string& arguments = "{}");
  /// `call` and wait for the answer.
  std::shared_ptr<ReplySlot> call_and_wait(const std::string& command, const std::string& arguments = "{}");
  /// Trace lines without their "[0 ms] " prefix.
  [[nodiscard]] std::vector<std::string> trace_messages();
  /// Waits until the service's index is no longer indexing.
  void wait_for_index();
  /// Makes a trace with other settings (a new dispatcher over the same service).
  void retrace(shell::TraceSettings settings);

  archive::testing::ScratchFolder scratch;
  std::shared_ptr<Timeline> timeline = std::make_shared<Timeline>();
  FakePlatform platform{timeline};
  CapturedLines captured;
  std::unique_ptr<shell::Trace> trace;
  std::shared_ptr<service::Service> svc;
  std::unique_ptr<shell::Dispatcher> dispatcher;
};

}  // namespace commands_test
