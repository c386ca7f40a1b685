// search_result.hpp - what a search answers: the hits of one page, the total, and the index state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "service/folders/folder_info.hpp"
#include "service/listing/message_page.hpp"
#include "service/query/parsed_query.hpp"
#include "service/search/index_status.hpp"

namespace service {

struct IndexRow;

/// The eight keys of a listing row, then folderPath. Hits carry no size.
struct SearchHit {
  MessageRow row;
  std::vector<std::string> folder_path;
};

/// Wire keys in order: query, parsed, rows, total, tookMs, index.
struct SearchResult {
  std::string query;
  ParsedQuery parsed;
  std::vector<SearchHit> rows;
  std::uint64_t total = 0;
  std::uint64_t took_ms = 0;
  IndexStatus index;
};

/// The hit of one index row of the open `generation`: ids, the row's date in the listing's UTC
/// form, and the folder's path from `folders` (empty when the folder is not in it).
[[nodiscard]] SearchHit search_hit(std::uint64_t generation, const FolderIndex& folders, const IndexRow& row);

}  // namespace service
