// listing_cache.hpp - the open archive's few most recently built folder listings, so that
// scrolling through a folder reads the archive file once.
//
// The cache is ordered by when each listing was built, not by when it was last read: a hit
// leaves the order alone, and the ninth folder pushes out the one built longest ago. The mutex
// is held only to search, insert and trim; listings are built outside it, so two misses for one
// folder may both build, and the later insertion replaces the earlier one.
//
//   auto listing = cache.get_or_build(folder_nid, [&] { return build_folder_listing(shared, folder_nid); });
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "listing/folder_listing.hpp"

namespace service {

class ListingCache {
 public:
  /// Listings kept at most.
  static constexpr std::size_t kCapacity = 8;

  ListingCache() = default;
  ListingCache(const ListingCache&) = delete;
  ListingCache& operator=(const ListingCache&) = delete;

  /// The cached listing of `folder_nid`, or null; never changes the order.
  [[nodiscard]] std::shared_ptr<const FolderListing> find(std::uint32_t folder_nid) const;

  /// Puts `listing` at the front as the newest, replacing any entry of the same folder, and
  /// drops the oldest entries beyond `kCapacity`.
  void insert(std::uint32_t folder_nid, std::shared_ptr<const FolderListing> listing);

  /// The cached listing of `folder_nid`; on a miss, `build()` (a `FolderListing`) is called
  /// without the cache's lock held and its result inserted.
  template <typename Build>
  [[nodiscard]] std::shared_ptr<const FolderListing> get_or_build(std::uint32_t folder_nid, Build&& build) {
    if (auto cached = find(folder_nid)) return cached;
    auto built = std::make_shared<const FolderListing>(std::forward<Build>(build)());
    insert(folder_nid, built);
    return built;
  }

  /// The folders cached, newest first.
  [[nodiscard]] std::vector<std::uint32_t> folders() const;

 private:
  using Entry = std::pair<std::uint32_t, std::shared_ptr<const FolderListing>>;

  mutable std::mutex mutex_;
  std::deque<Entry> entries_;  // newest first, at most kCapacity
};

}  // namespace service
