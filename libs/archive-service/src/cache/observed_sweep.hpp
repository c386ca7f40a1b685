// observed_sweep.hpp - the sweep with a look into the moment after a stale session's files
// are gone and before its lock is let go; the tests check there that the lock is still held.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "service/cache/cache_sweep.hpp"

namespace service {

/// Called with the id of each stale session after its files were removed, before the sweep
/// closes its lock file.
using StaleSessionHook = std::function<void(std::string_view id)>;

/// sweep_cache_dir, calling `before_release` (when set) for every stale session.
[[nodiscard]] CacheSweepReport sweep_cache_dir(const std::filesystem::path& dir,
                                               const StaleSessionHook& before_release);

}  // namespace service
