// cache_sweep.hpp - the start-up clean-up of the private cache folder.
//
// Removes the files of every session whose lock file no open file holds locked (its process
// has ended), and index files named "search-…" with ".sqlite" in the name. Sessions whose
// lock is held elsewhere, or whose lock state cannot be learnt, are kept. A stale session's
// files are removed while the sweep itself holds the session's lock, so a process that made
// the same lock file a moment ago cannot take it and be left with a session whose files vanish.
//
//   const service::CacheSweepReport report = service::sweep_cache_dir(cache_dir);
#pragma once

#include <cstdint>
#include <filesystem>

namespace service {

struct CacheSweepReport {
  std::uint64_t stale_sessions = 0;        // sessions judged stale, whose files were then removed
  std::uint64_t search_files_removed = 0;  // "search-" files removed
  std::uint64_t files_removed = 0;         // files removed in all
  std::uint64_t sessions_kept = 0;         // lock held elsewhere, or its state unknown
  std::uint64_t failures = 0;              // checks and removals that failed, absent files aside

  friend bool operator==(const CacheSweepReport&, const CacheSweepReport&) = default;
};

/// Sweeps the folder once. Never fails: a folder that cannot be listed gives all zeros, and
/// every other problem is counted in `failures`.
[[nodiscard]] CacheSweepReport sweep_cache_dir(const std::filesystem::path& dir);

}  // namespace service
