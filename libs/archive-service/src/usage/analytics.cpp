// analytics.cpp - the shared parts of the handle, the session slot and emitting.
#include "service/usage/analytics.hpp"

#include <utility>

#include "usage/usage_session.hpp"

namespace service {

Analytics::Analytics(std::shared_ptr<const UsageSink> sink, std::shared_ptr<const InstallationRecord> record)
    : sink_(std::move(sink)), record_(std::move(record)), slot_(std::make_shared<UsageSessionSlot>()) {}

Analytics Analytics::create(UsageSink sink, const std::optional<std::filesystem::path>& data_dir) {
  return Analytics(std::make_shared<const UsageSink>(std::move(sink)),
                   std::make_shared<const InstallationRecord>(load_installation_record(data_dir)));
}

Analytics Analytics::discarding() { return create(UsageSink{}, std::nullopt); }

void Analytics::record_launch() const {
  if (record_->first_run) emit(FirstLaunch{});
  emit(Launch{record_->launch_count});
}

void Analytics::start_session() const {
  auto fresh = std::make_shared<UsageSession>();
  std::shared_ptr<UsageSession> dropped;  // released after the lock, without a summary
  const std::lock_guard lock(slot_->mutex);
  dropped = std::exchange(slot_->session, std::move(fresh));
}

void Analytics::end_session() const {
  std::shared_ptr<UsageSession> ended;
  {
    const std::lock_guard lock(slot_->mutex);
    ended = std::exchange(slot_->session, nullptr);
  }
  if (ended) emit(ended->summary(std::chrono::steady_clock::now()));
}

void Analytics::count(UsageCounter counter) const {
  const std::lock_guard lock(slot_->mutex);
  if (slot_->session) slot_->session->at(counter).fetch_add(1);
}

void Analytics::store_attachments_indexed(std::uint64_t attachments) const {
  const std::lock_guard lock(slot_->mutex);
  if (slot_->session) slot_->session->at(UsageCounter::attachments_indexed).store(attachments);
}

void Analytics::emit(const UsageEvent& event) const noexcept {
  const std::shared_ptr<const UsageSink> sink = sink_;
  if (!*sink) return;
  try {
    (*sink)(event);
  } catch (...) {
    // Usage events are best effort; a failing sink never fails the command that emitted.
  }
}

}  // namespace service
