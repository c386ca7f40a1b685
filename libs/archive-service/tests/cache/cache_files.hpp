// cache_files.hpp - helpers of the cache tests: making files, listing a folder, and holding a
// lock through a descriptor of the test's own, opened with the system calls directly.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace service::testing {

/// An empty file under `path`.
void touch(const std::filesystem::path& path);

/// The names in `dir` (empty when it cannot be listed).
[[nodiscard]] std::set<std::string> names_in(const std::filesystem::path& dir);

/// "session-" + id + suffix.
[[nodiscard]] std::string session_name(std::string_view id, std::string_view suffix);

/// A descriptor of an existing file, opened by the test itself; a lock it holds counts as held
/// elsewhere for every other open file, in this process too.
class TestDescriptor {
 public:
  explicit TestDescriptor(const std::filesystem::path& path);
  TestDescriptor(const TestDescriptor&) = delete;
  TestDescriptor& operator=(const TestDescriptor&) = delete;
  ~TestDescriptor();
  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  /// flock(LOCK_EX | LOCK_NB): true when the lock was taken.
  [[nodiscard]] bool try_lock();

 private:
  int fd_ = -1;
};

}  // namespace service::testing
