// create_session.hpp - session creation with a look into the moment between making a lock
// file and locking it, where another process's sweep may act; the tests stage races there.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "cache/cache_session.hpp"

namespace service {

/// Called with the path of each new lock file right after it was made, before it is locked.
using LockCreatedHook = std::function<void(const std::filesystem::path& lock_path)>;

/// create_cache_session, calling `after_create` (when set) in every attempt.
[[nodiscard]] std::expected<CacheSession, std::string> create_cache_session(const std::filesystem::path& dir,
                                                                            const LockCreatedHook& after_create);

/// The one way to build a session from a lock file this process has locked.
struct CacheSessionMaker {
  [[nodiscard]] static CacheSession make(LockFile lock_file, std::filesystem::path dir, std::string id);
};

}  // namespace service
