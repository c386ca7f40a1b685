// listing_cache_test.cpp - the open archive's recent folder listings: how many, which one goes,
// what a hit leaves alone, and listing from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "listing/list_folder_messages.hpp"
#include "listing_archive.hpp"
#include "session/item_id.hpp"

namespace {

using namespace listing_test;
using service::FolderListing;
using service::ListingCache;

/// A listing of `n` rows, so that entries can be told apart.
std::shared_ptr<const FolderListing> listing_of(std::size_t n) {
  auto listing = std::make_shared<FolderListing>();
  listing->rows.resize(n);
  return listing;
}

TEST(ListingCache, NewestFirstAtMostEightTheOldestBuiltGoesFirst) {
  ListingCache cache;
  for (std::uint32_t f = 1; f <= 8; ++f) cache.insert(f, listing_of(f));
  EXPECT_EQ(cache.folders(), (std::vector<std::uint32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  // A hit changes nothing, even for the oldest entry.
  ASSERT_NE(cache.find(1), nullptr);
  EXPECT_EQ(cache.find(1)->rows.size(), 1u);
  EXPECT_EQ(cache.find(9), nullptr);
  cache.insert(9, listing_of(9));
  EXPECT_EQ(cache.folders(), (std::vector<std::uint32_t>{9, 8, 7, 6, 5, 4, 3, 2}));
  EXPECT_EQ(cache.find(1), nullptr);
  // A folder inserted again moves to the front with its new listing, and is there once.
  cache.insert(5, listing_of(50));
  EXPECT_EQ(cache.folders(), (std::vector<std::uint32_t>{5, 9, 8, 7, 6, 4, 3, 2}));
  EXPECT_EQ(cache.find(5)->rows.size(), 50u);
}

TEST(ListingCache, BuildsOnlyOnAMissAndKeepsDroppedListingsAlive) {
  ListingCache cache;
  int builds = 0;
  const auto build = [&] {
    ++builds;
    FolderListing listing;
    listing.rows.resize(3);
    return listing;
  };
  const auto first = cache.get_or_build(1, build);
  const auto again = cache.get_or_build(1, build);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(first, again);
  for (std::uint32_t f = 2; f <= 9; ++f) (void)cache.get_or_build(f, build);
  EXPECT_EQ(builds, 9);
  EXPECT_EQ(cache.find(1), nullptr);
  EXPECT_EQ(first->rows.size(), 3u);  // a holder's listing outlives its entry
  (void)cache.get_or_build(1, build);
  EXPECT_EQ(builds, 10);
}

/// Ten folders of a few items each.
class CachedListings : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kFolders = 10;
  static constexpr std::uint32_t kPerFolder = 6;

  void SetUp() override {
    for (std::uint32_t f = 0; f < kFolders; ++f) {
      archive_.add_folder(folder_nid(f));
      for (std::uint32_t i = 0; i < kPerFolder; ++i) {
        const std::uint32_t n = f * kPerFolder + i;
        archive_.add_item(item_nid(n), folder_nid(f),
                          {.subject = "folder " + std::to_string(f) + " item " + std::to_string(i),
                           .submit_time = 133'000'000'000'000'000 + std::uint64_t{n} * 10'000'000});
      }
    }
    archive_.open();
  }

  std::expected<service::MessagePage, service::ApiError> list(std::uint32_t f, std::uint64_t offset = 0,
                                                              std::uint64_t limit = 100) {
    return service::list_folder_messages(archive_.shared(), cache_, archive_.folder_index(), 1, folder_nid(f),
                                         service::format_item_id(1, folder_nid(f)), offset, limit);
  }

  std::vector<std::uint32_t> cached() const {
    std::vector<std::uint32_t> folders;
    for (const std::uint32_t nid : cache_.folders()) {
      for (std::uint32_t f = 0; f < kFolders; ++f) {
        if (folder_nid(f) == nid) folders.push_back(f);
      }
    }
    return folders;
  }

  ListingArchive archive_;
  ListingCache cache_;
};

TEST_F(CachedListings, ANinthFolderPushesOutTheOneBuiltLongestAgoEvenIfJustRead) {
  for (std::uint32_t f = 0; f < 8; ++f) ASSERT_TRUE(list(f));
  EXPECT_EQ(cached(), (std::vector<std::uint32_t>{7, 6, 5, 4, 3, 2, 1, 0}));
  const auto hit = list(0, 2, 2);
  ASSERT_TRUE(hit);
  EXPECT_EQ(cached(), (std::vector<std::uint32_t>{7, 6, 5, 4, 3, 2, 1, 0}));
  ASSERT_TRUE(list(8));
  EXPECT_EQ(cached(), (std::vector<std::uint32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  // Folder 0 is built again on its next page, and pushes out folder 1.
  const auto rebuilt = list(0, 2, 2);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(cached(), (std::vector<std::uint32_t>{0, 8, 7, 6, 5, 4, 3, 2}));
  ASSERT_EQ(rebuilt->rows.size(), 2u);
  EXPECT_EQ(rebuilt->rows[0], hit->rows[0]);
  EXPECT_EQ(rebuilt->rows[1], hit->rows[1]);
}

TEST_F(CachedListings, ManyThreadsListingAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kPages = 150;
  std::atomic<int> wrong{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<std::uint32_t>(t));
      while (!go.load()) std::this_thread::yield();
      for (int p = 0; p < kPages; ++p) {
        // Every thread starts on folder 0, so that several miss it at once.
        const std::uint32_t f = p == 0 ? 0 : static_cast<std::uint32_t>(random() % kFolders);
        const std::uint64_t offset = random() % (kPerFolder + 2);
        const auto page = list(f, offset, 2);
        if (!page || page->total != kPerFolder || page->offset != std::min<std::uint64_t>(offset, kPerFolder)) {
          ++wrong;
          continue;
        }
        // Newest first: the item numbers count down from the folder's last.
        for (std::size_t i = 0; i < page->rows.size(); ++i) {
          const std::uint64_t item = kPerFolder - 1 - (page->offset + i);
          if (page->rows[i].subject != "folder " + std::to_string(f) + " item " + std::to_string(item)) ++wrong;
        }
      }
    });
  }
  go.store(true);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  std::vector<std::uint32_t> folders = cache_.folders();
  EXPECT_LE(folders.size(), ListingCache::kCapacity);
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(std::adjacent_find(folders.begin(), folders.end()), folders.end()) << "a folder is cached twice";
  EXPECT_EQ(archive_.shared().foreground_waiters.load(), 0u);
}

}  // namespace
