// service_search.cpp - the service's search and folder listing: parse, ask the index, shape the
// hits.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "archive/mime/item_time.hpp"
#include "listing/list_folder_messages.hpp"
#include "query/search_query.hpp"
#include "service/errors/internal_error.hpp"
#include "service/session/service.hpp"
#include "session/item_id.hpp"
#include "session/open_archive_state.hpp"

namespace service {
namespace {

// Upper bound on the rows of one search page; larger requests are cut to it without an error.
constexpr std::uint64_t kMaxSearchLimit = 500;
/// 100-nanosecond steps between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kFiletimeAtUnixEpoch = 116444736000000000;
// One millisecond is 10,000 steps of 100 ns, so 1000 ms after the Unix epoch becomes
// 116444736000000000 + 10000000.
constexpr std::int64_t kFiletimeStepsPerMs = 10000;

/// The index's milliseconds as the listing's UTC text; dates beyond what a FILETIME can hold
/// are clamped to its range rather than wrapped.
std::string hit_date(std::int64_t ms) {
  // The epoch is taken off before dividing, so that multiplying and adding it back cannot exceed
  // the 64-bit maximum.
  constexpr std::int64_t kMax = (std::numeric_limits<std::int64_t>::max() - kFiletimeAtUnixEpoch) / kFiletimeStepsPerMs;
  // Subtracting the epoch from the minimum would itself overflow; adding it gives a bound for
  // which the later multiplication and addition both stay in range.
  constexpr std::int64_t kMin = (std::numeric_limits<std::int64_t>::min() + kFiletimeAtUnixEpoch) / kFiletimeStepsPerMs;
  const std::int64_t clamped = std::clamp(ms, kMin, kMax);
  return archive::format_iso_utc(clamped * kFiletimeStepsPerMs + kFiletimeAtUnixEpoch);
}

}  // namespace

// Turns one index row into a listing row without reading the PST file, so no source lock is
// needed. The generation makes the ids valid for the open archive they came from.
SearchHit search_hit(std::uint64_t generation, const FolderIndex& folders, const IndexRow& row) {
  SearchHit hit;
  hit.row.id = format_item_id(generation, row.nid);
  hit.row.folder_id = format_item_id(generation, row.folder);
  hit.row.kind = row.kind;
  hit.row.subject = row.subject;
  hit.row.from = row.sender;
  // A row without a date keeps an empty one and is not given the epoch.
  if (row.date) hit.row.date = hit_date(*row.date);
  hit.row.has_attachments = row.has_att;
  hit.row.size_bytes = std::nullopt;
  // If the folder is not in the index, the hit is still returned, with its folder path left empty.
  if (const auto folder = folders.find(row.folder); folder != folders.end()) hit.folder_path = folder->second.path;
  return hit;
}

std::expected<SearchResult, ApiError> Service::search(std::string_view query, std::uint64_t offset,
                                                      std::uint64_t limit) {
  const auto started = std::chrono::steady_clock::now();
  // Parsed before the archive is looked up, so a query that cannot be understood is reported as
  // such even when nothing is open.
  auto parsed = parse_search_query(query);
  if (!parsed) {
    return std::unexpected(ApiError::with_message(
        ApiErrorCode::INVALID_QUERY, "Search not understood", std::move(parsed.error()),
        "Try words, or filters like from:anna, subject:report, after:2022-01-01, has:attachment."));
  }
  const auto archive = current_archive();
  if (!archive) return std::unexpected(archive.error());
  OpenArchiveState& open = **archive;

  SearchResult result;
  // An empty query is a success with no rows. It neither reaches the index nor counts as a search,
  // but the status and timing below are still filled in.
  if (!parsed->is_empty()) {
    config_.analytics.count(UsageCounter::searches);
    // Brings the limit into 1 to 500: 0 becomes 1, 20 stays 20 and 9000 becomes 500.
    const std::uint64_t page_limit = limit == 0 ? 1 : std::min(limit, kMaxSearchLimit);
    auto page = open.indexer.search(*parsed, offset, page_limit);
    if (!page) {
      return std::unexpected(internal_error(fmt::format("Search is not available: {}", page.error())));
    }
    result.rows.reserve(page->rows.size());
    for (const auto& row : page->rows) result.rows.push_back(search_hit(open.generation, *open.folder_index, row));
    result.total = page->total;
  }
  result.query = std::string(query);
  // Moved only now, because the index search above still needed the parsed query.
  result.parsed = std::move(*parsed);
  result.took_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  // Read after the search, so the caller can tell whether the index was still being built when
  // these rows were found.
  result.index = open.indexer.status();
  return result;
}

// Unlike search, this goes to the archive source and its listing cache instead of the search
// index, so listing a folder does not depend on the indexer.
std::expected<MessagePage, ApiError> Service::list_messages(std::string_view folder_id, std::uint64_t offset,
                                                            std::uint64_t limit) {
  const auto archive = current_archive();
  if (!archive) return std::unexpected(archive.error());
  OpenArchiveState& open = **archive;
  const auto folder = find_item(open, folder_id);
  if (!folder) return std::unexpected(folder.error());
  return list_folder_messages(*open.source, open.listing_cache, *open.folder_index, open.generation, *folder, folder_id,
                              offset, limit);
}

}  // namespace service
