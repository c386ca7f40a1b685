// folder_listing.cpp - reading a folder's rows from its contents table and its items.
#include "listing/folder_listing.hpp"

#include <algorithm>
#include <unordered_set>

namespace service {

void sort_listing_rows(std::vector<ListingRow>& rows) {
  std::sort(rows.begin(), rows.end(), [](const ListingRow& a, const ListingRow& b) {
    if (a.sort_time.has_value() != b.sort_time.has_value()) return a.sort_time.has_value();
    if (a.sort_time && *a.sort_time != *b.sort_time) return *a.sort_time > *b.sort_time;
    return a.nid < b.nid;
  });
}

FolderListing build_folder_listing(SharedSource& shared, std::uint32_t folder_nid) {
  ForegroundAccess access(shared);
  archive::ArchiveSource& source = access.source();

  const std::vector<std::uint32_t> ids = source.folder_item_ids(folder_nid);
  std::unordered_set<std::uint32_t> seen;
  FolderListing listing;
  listing.rows.reserve(ids.size());

  // The table has most rows ready without opening each item; only rows of the folder's own
  // items count, each once, so a table that lists strangers or repeats cannot grow the listing.
  // A table without rows needs neither set: every item is then opened below.
  if (auto table = source.open_contents_table(folder_nid); table && *table && (*table)->row_count() > 0) {
    const archive::ContentsTable& contents = **table;
    const std::unordered_set<std::uint32_t> expected(ids.begin(), ids.end());
    seen.reserve(expected.size());
    for (std::size_t i = 0; i < contents.row_count() && seen.size() < expected.size(); ++i) {
      const archive::ContentsRow row = contents.row(i);
      const std::uint32_t nid = row.row_id();
      if (!expected.contains(nid) || !seen.insert(nid).second) continue;
      listing.rows.push_back(read_listing_row(nid, row));
    }
  }

  for (const std::uint32_t nid : ids) {
    if (seen.contains(nid)) continue;
    // Only the ids the row reads: the item's other values are never copied.
    auto properties = source.open_item_properties(nid, kListingRowIds);
    listing.rows.push_back(properties ? read_listing_row(nid, *properties) : unreadable_listing_row(nid));
  }

  sort_listing_rows(listing.rows);
  return listing;
}

}  // namespace service
