// export_test_support.cpp - the shared archives, logs, waits and checker runs.
#include "export_test_support.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <thread>

#include "python_checker.hpp"
#include "synthetic_archive_file.hpp"

namespace export_test {

using namespace std::chrono_literals;

const fs::path& synthetic_archive(std::uint32_t items) { return service::testing::synthetic_archive_file(items); }

service::ExportProgressListener JobLog::listener() {
  return [this](const service::ExportJob& job) {
    std::function<void(const service::ExportJob&)> hook;
    {
      std::lock_guard lock(mutex_);
      snapshots_.push_back(job);
      hook = hook_;
    }
    if (hook) hook(job);
  };
}

std::vector<service::ExportJob> JobLog::snapshots() {
  std::lock_guard lock(mutex_);
  return snapshots_;
}

std::vector<service::ExportJob> JobLog::finished_snapshots() {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  for (;;) {
    auto recorded = snapshots();
    const bool finished = !recorded.empty() && !service::is_unfinished(recorded.back().state);
    if (finished || std::chrono::steady_clock::now() >= deadline) return recorded;
    std::this_thread::sleep_for(2ms);
  }
}

void JobLog::set_hook(std::function<void(const service::ExportJob&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void Gate::hold() {
  std::unique_lock lock(mutex_);
  reached_ = true;
  changed_.notify_all();
  changed_.wait_for(lock, 20s, [this] { return released_; });
}

bool Gate::wait_reached() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, 20s, [this] { return reached_; });
}

void Gate::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

service::UsageSink EventLog::sink() {
  return [mutex = mutex_, events = events_](const service::UsageEvent& event) {
    std::lock_guard lock(*mutex);
    events->push_back(event);
  };
}

std::vector<service::UsageEvent> EventLog::events() {
  std::lock_guard lock(*mutex_);
  return *events_;
}

std::optional<service::ExportJob> wait_finished(const std::function<std::optional<service::ExportJob>()>& status) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < deadline) {
    auto job = status();
    if (job && !service::is_unfinished(job->state)) return job;
    std::this_thread::sleep_for(2ms);
  }
  ADD_FAILURE() << "the export did not finish within 120 s";
  return status();
}

Fingerprint fingerprint(const fs::path& file) {
  return Fingerprint{archive::testing::read_file(file), fs::last_write_time(file)};
}

nlohmann::json python_json(const fs::path& file) {
  const auto run = archive::testing::run_checker("read_json.py", {file.string()});
  EXPECT_EQ(run.exit_code, 0) << file << ": " << run.output;
  if (run.exit_code != 0) return nlohmann::json();
  return nlohmann::json::parse(run.output);
}

void expect_ledger_files_consistent(const fs::path& folder, bool cancelled) {
  std::vector<std::string> arguments{folder.string()};
  if (cancelled) arguments.emplace_back("--cancelled");
  const auto run = archive::testing::run_checker("check_ledger_files.py", arguments);
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

service::Service& ServiceFixture::svc() {
  if (!service_) {
    auto config = service::ServiceConfig::over(scratch.path() / "cache");
    config.analytics = service::Analytics::create(events.sink(), std::nullopt);
    service_.emplace(std::move(config), service::IndexProgressListener{});
    service_->set_export_listener(log.listener());
  }
  return *service_;
}

service::OpenedArchive ServiceFixture::open(const fs::path& archive) {
  auto opened = svc().open_archive(archive.string());
  if (!opened) {
    ADD_FAILURE() << "cannot open " << archive << ": " << opened.error().message;
    throw std::runtime_error("open failed");
  }
  return std::move(*opened);
}

}  // namespace export_test
