// folder_listing.hpp - every item of one folder as listing rows, newest first, read once under
// the archive source's lock and then shared, unchanged, by the cache and the pages cut from it.
//
//   const service::FolderListing listing = service::build_folder_listing(shared, folder_nid);
//   for (const auto& row : listing.rows) show(row.subject);
#pragma once

#include <cstdint>
#include <vector>

#include "service/listing/listing_row.hpp"
#include "session/shared_source.hpp"

namespace service {

struct FolderListing {
  /// Dated rows first, newer before older; then the undated ones; ties by node id, smaller
  /// first.
  std::vector<ListingRow> rows;
};

/// Orders `rows` as a listing shows them (see `FolderListing::rows`).
void sort_listing_rows(std::vector<ListingRow>& rows);

/// The listing of folder `folder_nid`: one row per item whose parent is the folder. Rows come
/// from the folder's contents table where it has one (rows for other items, and repeats, are
/// skipped), and from each remaining item's own properties; an item whose properties cannot
/// be opened gets the unreadable row. A missing or damaged contents table is no error. Holds
/// the source's lock, as a foreground reader, for the whole build. Never fails.
[[nodiscard]] FolderListing build_folder_listing(SharedSource& shared, std::uint32_t folder_nid);

}  // namespace service
