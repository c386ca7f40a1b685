// list_folder_messages.hpp - one page of a folder's message list: the folder checked against
// the folder index, its listing taken from the cache or built, and the asked slice cut from it.
//
// The service calls this once it holds the open archive and has turned the folder id into a
// node id of that archive's generation; paging never reads the archive file again while the
// folder's listing stays cached.
//
//   auto page = service::list_folder_messages(shared, cache, folder_index, generation, nid, id_text, 0, 100);
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "listing/listing_cache.hpp"
#include "service/errors/api_error.hpp"
#include "service/folders/folder_info.hpp"
#include "service/listing/message_page.hpp"
#include "session/shared_source.hpp"

namespace service {

/// Rows one page holds at most.
inline constexpr std::uint64_t kMaxPageRows = 500;

/// The page of folder `folder_nid` starting at row `offset` (clamped to the total) with `limit`
/// rows (0 counts as 1; at most `kMaxPageRows`); `folder_id` is the caller's id text, returned
/// as it is. Errors: `ITEM_NOT_FOUND` when `folder_nid` is not in `folders`. Builds the
/// listing, under the source's lock, only when `cache` does not hold it.
[[nodiscard]] std::expected<MessagePage, ApiError> list_folder_messages(
    SharedSource& shared, ListingCache& cache, const FolderIndex& folders, std::uint64_t generation,
    std::uint32_t folder_nid, std::string_view folder_id, std::uint64_t offset, std::uint64_t limit);

}  // namespace service
