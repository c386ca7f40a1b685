// no_search_store.cpp - the store that refuses to write or search.
#include "search/no_search_store.hpp"

#include <string_view>

namespace service {
namespace {

constexpr std::string_view kNoSearchStore = "no search store";

}  // namespace

std::expected<std::unique_ptr<IndexWriter>, std::string> NoSearchStore::create_writer() {
  return std::unexpected(std::string(kNoSearchStore));
}

std::expected<std::unique_ptr<IndexSearcher>, std::string> NoSearchStore::open_searcher() {
  return std::unexpected(std::string(kNoSearchStore));
}

}  // namespace service
