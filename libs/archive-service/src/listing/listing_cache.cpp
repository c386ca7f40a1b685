// listing_cache.cpp - the mutex-guarded list of recent folder listings.
#include "listing/listing_cache.hpp"

#include <algorithm>

namespace service {

std::shared_ptr<const FolderListing> ListingCache::find(std::uint32_t folder_nid) const {
  const std::lock_guard lock(mutex_);
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.first == folder_nid; });
  return found == entries_.end() ? nullptr : found->second;
}

void ListingCache::insert(std::uint32_t folder_nid, std::shared_ptr<const FolderListing> listing) {
  // Listings that go are freed after the lock is released: a large one takes a while.
  std::vector<Entry> dropped;
  const std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->first != folder_nid) {
      ++it;
      continue;
    }
    dropped.push_back(std::move(*it));
    it = entries_.erase(it);
  }
  entries_.emplace_front(folder_nid, std::move(listing));
  while (entries_.size() > kCapacity) {
    dropped.push_back(std::move(entries_.back()));
    entries_.pop_back();
  }
}

std::vector<std::uint32_t> ListingCache::folders() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::uint32_t> nids;
  nids.reserve(entries_.size());
  for (const Entry& entry : entries_) nids.push_back(entry.first);
  return nids;
}

}  // namespace service
