// command_harness.cpp - the fake platform, the recording replies and the dispatcher fixture.
#include "command_harness.hpp"

#include <map>
#include <stdexcept>
#include <thread>

#include "pst_writer/temp_file.hpp"
#include "service_archive.hpp"
#include "shell/commands/progress_events.hpp"
#include "synthetic_archive_file.hpp"

namespace commands_test {

// Stands in for the page and the desktop around a real service, and records what they are told. A
// call makes a slot, wraps it in a reply and dispatches it; the answering thread writes to the
// shared timeline, then fills the slot and wakes the waiting test. Events go the same way:
// timeline first, then the platform's list. Recorded lists are copied out under a mutex, so tests
// can read while other threads write. The fixture must drop its dispatcher before it closes the
// archive or replaces the trace.
void Timeline::add(std::string entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

std::vector<std::string> Timeline::entries() {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::optional<std::size_t> Timeline::find(const std::string& entry) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i] == entry) return i;
  }
  return std::nullopt;
}

// Answers are counted, not just flagged, so a reply given twice shows as 2. The later answer
// overwrites the earlier one.
void ReplySlot::answer(bool resolved, std::string json) {
  std::lock_guard lock(mutex_);
  ++answers_;
  resolved_ = resolved;
  json_ = std::move(json);
  changed_.notify_all();
}

bool ReplySlot::wait() {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping, so an answer that came before the wait is not missed.
  const bool done = changed_.wait_for(lock, kPatience, [this] { return answers_ > 0; });
  EXPECT_TRUE(done) << "no reply within " << kPatience.count() << " s";
  return done;
}

bool ReplySlot::answered() {
  std::lock_guard lock(mutex_);
  return answers_ > 0;
}

// Also false while there is no answer yet, so wait first to tell a rejection from silence.
bool ReplySlot::resolved() {
  std::lock_guard lock(mutex_);
  return resolved_;
}

std::string ReplySlot::json() {
  std::lock_guard lock(mutex_);
  return json_;
}

int ReplySlot::answers() {
  std::lock_guard lock(mutex_);
  return answers_;
}

nlohmann::json ReplySlot::result() {
  // On a timeout the test has already been marked as failed; returning null avoids parsing an
  // empty text, which would throw.
  if (!wait()) return nullptr;
  // A reply of the wrong kind fails the test but is still parsed and returned, so the caller
  // carries on with the error object.
  EXPECT_TRUE(resolved()) << "rejected with " << json();
  return nlohmann::json::parse(json());
}

nlohmann::json ReplySlot::rejection() {
  if (!wait()) return nullptr;
  EXPECT_FALSE(resolved()) << "resolved with " << json();
  return nlohmann::json::parse(json());
}

namespace {

class RecordingReply : public shell::PageReply {
 public:
  RecordingReply(std::shared_ptr<ReplySlot> slot, std::shared_ptr<Timeline> timeline, std::string command)
      : slot_(std::move(slot)), timeline_(std::move(timeline)), command_(std::move(command)) {}
  void resolve(std::string json) override {
    // The timeline entry comes before the answer, because the answer wakes the test, which may
    // look for the entry at once.
    timeline_->add("reply " + command_ + " resolve");
    slot_->answer(true, std::move(json));
  }
  void reject(std::string json) override {
    timeline_->add("reply " + command_ + " reject");
    slot_->answer(false, std::move(json));
  }

 private:
  std::shared_ptr<ReplySlot> slot_;
  std::shared_ptr<Timeline> timeline_;
  std::string command_;
};

}  // namespace

std::unique_ptr<shell::PageReply> recording_reply(std::shared_ptr<ReplySlot> slot, std::shared_ptr<Timeline> timeline,
                                                  std::string command) {
  return std::make_unique<RecordingReply>(std::move(slot), std::move(timeline), std::move(command));
}

void FakePlatform::emit(std::string_view name, std::string payload) {
  nlohmann::json parsed = nlohmann::json::parse(payload);
  // A payload without a "state" member is entered on the timeline with "?" in its place.
  const std::string state = parsed.contains("state") ? parsed["state"].get<std::string>() : "?";
  timeline_->add("event " + std::string(name) + " " + state);
  std::lock_guard lock(mutex_);
  // The parsed copy is for looking up members. The raw text is kept as well, since a plain json
  // object sorts its keys and loses the written order.
  events_.push_back({std::string(name), std::move(parsed), std::move(payload)});
  changed_.notify_all();
}

void FakePlatform::set_title(std::string title) {
  std::lock_guard lock(mutex_);
  titles_.push_back(std::move(title));
}

std::expected<void, std::string> FakePlatform::open_uri(std::string_view uri) {
  std::lock_guard lock(mutex_);
  // Recorded before the failure is considered, so a refused call is listed too.
  uris_.emplace_back(uri);
  if (opener_failure_) return std::unexpected(*opener_failure_);
  return {};
}

std::expected<void, std::string> FakePlatform::open_folder(const fs::path& folder) {
  std::lock_guard lock(mutex_);
  folders_.push_back(folder);
  if (opener_failure_) return std::unexpected(*opener_failure_);
  return {};
}

shell::PickOutcome FakePlatform::pick(shell::PickerKind kind) {
  std::unique_lock lock(mutex_);
  picks_.push_back(kind);
  // A test that scripts nothing behaves like a user who dismisses the dialog.
  if (scripted_.empty()) return shell::PickCancelled{};
  // The entry is taken off the queue before any waiting, because the wait lets go of the mutex and
  // another thread may then script or pick.
  auto [outcome, hold] = std::move(scripted_.front());
  scripted_.pop_front();
  if (hold) {
    // Tells wait_pick_held that this thread has arrived. Neither flag is ever reset, so once
    // release_pick has been called, a later held pick no longer waits.
    pick_held_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, kPatience, [this] { return pick_released_; });
  }
  return outcome;
}

void FakePlatform::script_pick(shell::PickOutcome outcome, bool hold) {
  std::lock_guard lock(mutex_);
  scripted_.emplace_back(std::move(outcome), hold);
}

bool FakePlatform::wait_pick_held() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kPatience, [this] { return pick_held_; });
}

void FakePlatform::release_pick() {
  std::lock_guard lock(mutex_);
  pick_released_ = true;
  changed_.notify_all();
}

void FakePlatform::fail_opener(std::string description) {
  std::lock_guard lock(mutex_);
  opener_failure_ = std::move(description);
}

std::vector<FakePlatform::Event> FakePlatform::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<FakePlatform::Event> FakePlatform::events_named(std::string_view name) {
  std::vector<Event> found;
  // This loops over a copy, so moving events out of it leaves the record whole.
  for (auto& event : events()) {
    if (event.name == name) found.push_back(std::move(event));
  }
  return found;
}

// Events already recorded count as well as new ones. The predicate runs with the mutex held, so it
// must not call back into this platform, which would lock the same mutex again.
bool FakePlatform::wait_event(std::string_view name, const std::function<bool(const nlohmann::json&)>& wanted) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kPatience, [&] {
    for (const auto& event : events_) {
      if (event.name == name && wanted(event.payload)) return true;
    }
    return false;
  });
}

std::vector<std::string> FakePlatform::titles() {
  std::lock_guard lock(mutex_);
  return titles_;
}

std::vector<std::string> FakePlatform::opened_uris() {
  std::lock_guard lock(mutex_);
  return uris_;
}

std::vector<fs::path> FakePlatform::opened_folders() {
  std::lock_guard lock(mutex_);
  return folders_;
}

std::vector<shell::PickerKind> FakePlatform::picks() {
  std::lock_guard lock(mutex_);
  return picks_;
}

shell::Trace::Sink CapturedLines::sink() {
  // The sink shares ownership of the mutex and the list instead of pointing at this object, so it
  // stays usable even if it outlives it.
  return [mutex = mutex_, lines = lines_](std::string_view line) {
    std::lock_guard lock(*mutex);
    lines->emplace_back(line);
  };
}

std::vector<std::string> CapturedLines::lines() {
  std::lock_guard lock(*mutex_);
  return *lines_;
}

const fs::path& small_archive() {
  // Built by the first caller and kept until the program ends, so the returned reference stays
  // good and tests share one file. They must not change it; copy it first.
  static service::testing::ServiceArchive archive = [] {
    namespace pm = pst_writer::messaging;
    service::testing::ServiceArchive built;
    pm::MessageDraft report{.message_class = "IPM.Note", .subject = std::string(kReportSubject)};
    report.sender.name = "Ann Example";
    report.sender.smtp = "ann@example.com";
    // Larger than the lunch message's time below, which makes this the newer item and so the first
    // row of the inbox.
    report.submit_time = 133'000'000'000'000'000ULL;
    report.body = "The figures are attached.";
    report.attachments.push_back(pm::AttachmentDraft::file(
        std::string(kAttachmentName), pst_writer::Bytes(kAttachmentText.begin(), kAttachmentText.end())));
    built.add_item(service::testing::item_nid(0), report);
    pm::MessageDraft lunch{.message_class = "IPM.Note", .subject = std::string(kLunchSubject)};
    lunch.submit_time = 132'000'000'000'000'000ULL;
    lunch.body = "Noon at the usual place?";
    built.add_item(service::testing::item_nid(1), lunch);
    return built;
  }();
  return archive.path();
}

const fs::path& synthetic_archive(std::uint32_t items) { return service::testing::synthetic_archive_file(items); }

std::string json_args(const nlohmann::json& object) { return object.dump(); }

CommandTest::CommandTest() {
  trace = std::make_unique<shell::Trace>(
      shell::TraceSettings{.enabled = true, .startup = false, .file = scratch.path() / "trace.log"},
      shell::ProcessStart(), captured.sink());
  // The listeners are given the platform, so it has to outlive whatever the service may still
  // send.
  svc = std::make_shared<service::Service>(service::ServiceConfig::over(scratch.path() / "cache" / "search-index"),
                                           shell::index_progress_listener(platform));
  svc->set_export_listener(shell::export_progress_listener(platform));
  dispatcher = std::make_unique<shell::Dispatcher>(svc, platform, *trace);
}

CommandTest::~CommandTest() {
  // The shell's exit order: no more calls, then the archive closed.
  dispatcher.reset();
  // Closing a busy archive sends a cancelled event, so it is done here, while the platform and
  // timeline members still exist.
  svc->close_archive();
}

std::shared_ptr<ReplySlot> CommandTest::call(const std::string& command, const std::string& arguments) {
  // The test and the reply share the slot, so a late answer still has somewhere to go after the
  // test has let go of it.
  auto slot = std::make_shared<ReplySlot>();
  shell::PageCall page_call{command, arguments, recording_reply(slot, timeline, command)};
  EXPECT_TRUE(dispatcher->dispatch(std::move(page_call))) << command;
  return slot;
}

std::shared_ptr<ReplySlot> CommandTest::call_and_wait(const std::string& command, const std::string& arguments) {
  auto slot = call(command, arguments);
  (void)slot->wait();
  return slot;
}

std::vector<std::string> CommandTest::trace_messages() {
  std::vector<std::string> messages;
  for (const auto& line : captured.lines()) {
    EXPECT_TRUE(line.starts_with("[0 ms] ") && line.ends_with("\n")) << line;
    // The prefix is 7 characters and the newline 1, hence 8 off the length: "[0 ms] hi\n" has 10
    // characters, and 2 from position 7 give "hi".
    messages.push_back(line.substr(7, line.size() - 8));
  }
  return messages;
}

void CommandTest::wait_for_index() {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  // Any state other than indexing ends the wait, success or not, and a timeout returns without
  // failing the test. Callers check the state themselves when it matters.
  while (svc->index_status().state == service::IndexState::Indexing && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void CommandTest::retrace(shell::TraceSettings settings) {
  // The dispatcher was built over the old trace, so it goes before that trace is destroyed. The
  // service and the captured lines carry over.
  dispatcher.reset();
  trace = std::make_unique<shell::Trace>(std::move(settings), shell::ProcessStart(), captured.sink());
  dispatcher = std::make_unique<shell::Dispatcher>(svc, platform, *trace);
}

}  // namespace commands_test
