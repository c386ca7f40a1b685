// indexer_fakes.cpp - the recording store, writer and searcher, the report recorder, the gate.
#include "indexer_fakes.hpp"

#include <pthread.h>

#include <array>
#include <stdexcept>

namespace indexer_testing {
namespace {

// Provides the fake index store and the tools that let a test watch and steer the indexer thread.
// The store, its writer and its searcher share one StoreLog through shared_ptr, so the test can
// read it after the indexer has destroyed them. ReportLog gathers the progress reports, and Gate
// holds the indexer inside a write while the test acts. The recorded lists sit behind mutexes and
// the log's counters are atomic, since several threads touch them.
std::string current_thread_name() {
  std::array<char, 32> name{};
  if (pthread_getname_np(pthread_self(), name.data(), name.size()) != 0) return {};
  return name.data();
}

class FakeWriter final : public service::IndexWriter {
 public:
  FakeWriter(std::shared_ptr<StoreLog> log, const WriterScript& script) : log_(std::move(log)), script_(script) {}
  // The event lets a test check that the writer was gone before the store's remove was called.
  ~FakeWriter() override { log_->add_event("writer closed"); }

  std::expected<void, std::string> write_batch(std::span<const service::IndexDoc> documents) override {
    // Taken once, so the hook and both predicates see the same 0-based number.
    const std::size_t call = calls_++;
    // Runs before the entry time is taken, so time spent at a gate falls between the previous
    // return and this entry, not inside the write.
    if (script_.on_enter) script_.on_enter(call);
    // The span only views the caller's documents, so they are copied to outlast the call.
    WriteCall record{.documents = {documents.begin(), documents.end()},
                     .entered = Clock::now(),
                     .returned = {},
                     .thread_name = current_thread_name()};
    if (script_.delay.count() > 0) std::this_thread::sleep_for(script_.delay);
    const bool fail = script_.fail_when && script_.fail_when(call, documents.size());
    const bool raise = script_.throw_when && script_.throw_when(call, documents.size());
    record.returned = Clock::now();
    // Logged before the outcome is acted on, so failed and throwing writes are recorded too. When
    // both predicates hold, the throw wins.
    log_->add_call(std::move(record));
    if (raise) {
      if (script_.throw_non_standard) throw 7;
      throw std::runtime_error(script_.thrown_text);
    }
    if (fail) return std::unexpected(script_.error);
    return {};
  }

  std::expected<void, std::string> finish(const std::atomic<bool>& stop) override {
    ++log_->finishes;
    if (stop.load()) ++log_->stopped_finishes;
    return {};
  }

 private:
  std::shared_ptr<StoreLog> log_;
  WriterScript script_;
  std::size_t calls_ = 0;
};

class FakeSearcher final : public service::IndexSearcher {
 public:
  explicit FakeSearcher(std::shared_ptr<StoreLog> log) : log_(std::move(log)) {}
  ~FakeSearcher() override { log_->add_event("searcher closed"); }

  // One row whose nid is the offset, and the limit as the total: enough to see the arguments
  // come through and the result go back unchanged.
  std::expected<service::IndexPage, std::string> search(const service::ParsedQuery& query, std::uint64_t offset,
                                                        std::uint64_t limit) override {
    // A true old value means another search is still between this line and the reset. The short
    // sleep widens that window so an overlap is likely to be caught.
    if (in_use_.exchange(true)) log_->overlapping_search = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++log_->searches;
    in_use_ = false;
    service::IndexRow row;
    // A search for "x" with offset 7 and limit 10 gives nid 7, subject "x" and total 10. Offsets
    // beyond 32 bits are cut off.
    row.nid = static_cast<std::uint32_t>(offset);
    row.subject = query.text.empty() ? std::string() : query.text.front();
    return service::IndexPage{.rows = {row}, .total = limit};
  }

 private:
  std::shared_ptr<StoreLog> log_;
  std::atomic<bool> in_use_{false};
};

}  // namespace

// Returns a copy made under the lock, so a test can walk it while the writer adds more.
std::vector<WriteCall> StoreLog::calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t StoreLog::call_count() const {
  const std::lock_guard lock(mutex_);
  return calls_.size();
}

std::vector<std::string> StoreLog::events() const {
  const std::lock_guard lock(mutex_);
  return events_;
}

void StoreLog::add_event(std::string event) {
  const std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
}

void StoreLog::add_call(WriteCall call) {
  const std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

// The throw is checked before the error text, and neither path counts a created writer.
std::expected<std::unique_ptr<service::IndexWriter>, std::string> FakeStore::create_writer() {
  if (create_throws) throw std::runtime_error(*create_throws);
  if (create_error) return std::unexpected(*create_error);
  ++log_->writers_created;
  return std::make_unique<FakeWriter>(log_, script_);
}

std::expected<std::unique_ptr<service::IndexSearcher>, std::string> FakeStore::open_searcher() {
  // Failed opens are counted too: with failing_opens at 2, calls 0 and 1 fail, the third succeeds,
  // and searcher_opens is then 3.
  if (log_->searcher_opens++ < failing_opens) return std::unexpected(std::string("unable to open database file"));
  return std::make_unique<FakeSearcher>(log_);
}

void FakeStore::remove() {
  ++log_->removes;
  log_->add_event("remove");
}

service::IndexProgressListener ReportLog::listener() {
  // Captures the shared state and not this object, so the listener stays valid if it outlives the
  // ReportLog.
  return [shared = shared_](const service::IndexStatus& status) {
    {
      const std::lock_guard lock(shared->mutex);
      shared->reports.push_back(status);
      shared->threads.push_back(std::this_thread::get_id());
    }
    // The inner block has released the mutex by now, so a woken waiter need not block on it.
    shared->changed.notify_all();
  };
}

std::vector<service::IndexStatus> ReportLog::reports() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->reports;
}

std::vector<std::thread::id> ReportLog::threads() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->threads;
}

bool ReportLog::wait_for_end(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  // Checks every report under the lock, so an end reported before the wait began is found at once.
  // A timeout gives false.
  return shared_->changed.wait_for(lock, timeout, [&] {
    for (const auto& report : shared_->reports) {
      if (report.state != service::IndexState::Indexing) return true;
    }
    return false;
  });
}

// Nothing closes the gate again, so later waits pass straight through.
void Gate::open() {
  {
    const std::lock_guard lock(mutex_);
    open_ = true;
  }
  changed_.notify_all();
}

void Gate::wait() {
  std::unique_lock lock(mutex_);
  reached_ = true;
  // Both kinds of waiter share one condition variable, so all are woken and each checks its own
  // flag.
  changed_.notify_all();
  changed_.wait(lock, [&] { return open_; });
}

void Gate::wait_until_reached() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return reached_; });
}

std::vector<service::IndexDoc> all_documents(const std::vector<WriteCall>& calls) {
  std::vector<service::IndexDoc> documents;
  for (const auto& call : calls) documents.insert(documents.end(), call.documents.begin(), call.documents.end());
  return documents;
}

}  // namespace indexer_testing
