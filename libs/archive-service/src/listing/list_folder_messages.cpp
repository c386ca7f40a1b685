// list_folder_messages.cpp - the folder check, the cache and the page bounds.
#include "listing/list_folder_messages.hpp"

#include <algorithm>

#include "service/errors/item_not_found.hpp"

namespace service {

std::expected<MessagePage, ApiError> list_folder_messages(SharedSource& shared, ListingCache& cache,
                                                          const FolderIndex& folders, std::uint64_t generation,
                                                          std::uint32_t folder_nid, std::string_view folder_id,
                                                          std::uint64_t offset, std::uint64_t limit) {
  if (!folders.contains(folder_nid)) return std::unexpected(item_not_found_error());
  const std::shared_ptr<const FolderListing> listing =
      cache.get_or_build(folder_nid, [&] { return build_folder_listing(shared, folder_nid); });

  // Both bounds come from the page: clamp before adding, so no sum can wrap.
  const std::uint64_t total = listing->rows.size();
  const std::uint64_t start = std::min(offset, total);
  const std::uint64_t count = limit == 0 ? 1 : std::min(limit, kMaxPageRows);
  const std::uint64_t end = std::min(start + count, total);

  MessagePage page{.folder_id = std::string(folder_id), .total = total, .offset = start, .rows = {}};
  page.rows.reserve(static_cast<std::size_t>(end - start));
  for (std::uint64_t i = start; i < end; ++i) {
    page.rows.push_back(message_row(generation, folder_nid, listing->rows[static_cast<std::size_t>(i)]));
  }
  return page;
}

}  // namespace service
