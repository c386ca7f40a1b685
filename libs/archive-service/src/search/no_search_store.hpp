// no_search_store.hpp - the store of an archive whose private cache could not be made: it holds
// nothing, so the index can neither be written nor searched.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "search/index_store.hpp"

namespace service {

/// service::NoSearchStore
///
/// `create_writer` and `open_searcher` fail with "no search store"; `remove` does nothing. The
/// failed handle of `failed_indexer` holds one, so that nothing is ever written or deleted.
class NoSearchStore final : public IndexStore {
 public:
  [[nodiscard]] std::expected<std::unique_ptr<IndexWriter>, std::string> create_writer() override;
  [[nodiscard]] std::expected<std::unique_ptr<IndexSearcher>, std::string> open_searcher() override;
  void remove() override {}
};

}  // namespace service
