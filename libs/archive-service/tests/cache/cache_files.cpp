// cache_files.cpp - file helpers of the cache tests over plain system calls.
#include "cache_files.hpp"

#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace service::testing {

// Small file helpers for the cache tests: they create, list and name files, and take a lock
// through a descriptor separate from the code under test.
void touch(const std::filesystem::path& path) { std::ofstream created(path, std::ios::binary); }

std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  std::error_code error;
  // The error_code overloads keep a failed listing from throwing; the loop then ends with the
  // names gathered so far.
  for (std::filesystem::directory_iterator entries(dir, error), end; !error && entries != end;
       entries.increment(error)) {
    names.insert(entries->path().filename().string());
  }
  return names;
}

std::string session_name(std::string_view id, std::string_view suffix) {
  return std::string("session-").append(id).append(suffix);
}

TestDescriptor::TestDescriptor(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}

// Closing the descriptor also gives up a lock taken by try_lock, so a holder must live as long as
// its lock is needed.
TestDescriptor::~TestDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool TestDescriptor::try_lock() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

}  // namespace service::testing
