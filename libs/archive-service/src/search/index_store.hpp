// index_store.hpp - the interfaces through which the indexer writes and the search reads the
// index database of one open archive.
//
// One store per open archive, shared between the service and the index handle; the writer
// belongs to the indexer thread, the searcher to the handle's searcher slot. Errors are texts
// (SQLite's own messages pass through unchanged).
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/source/item_kind.hpp"
#include "document/index_doc.hpp"
#include "service/query/parsed_query.hpp"

namespace service {

/// One match of a search, in the page statement's column order.
struct IndexRow {
  std::uint32_t nid = 0;
  std::uint32_t folder = 0;
  archive::ItemKind kind = archive::ItemKind::Other;
  std::string subject;
  std::string sender;
  /// Milliseconds since 1970-01-01 00:00 UTC; absent when the item has no date.
  std::optional<std::int64_t> date;
  bool has_att = false;

  friend bool operator==(const IndexRow&, const IndexRow&) = default;
};

/// One page of matches and the number of all matches.
struct IndexPage {
  std::vector<IndexRow> rows;
  std::uint64_t total = 0;
};

class IndexWriter {
 public:
  virtual ~IndexWriter() = default;
  /// Writes the documents in one transaction; a failed batch leaves nothing of itself behind.
  [[nodiscard]] virtual std::expected<void, std::string> write_batch(std::span<const IndexDoc> documents) = 0;
  /// Called once after the last batch of a run that reached every item: builds what only a
  /// complete index can hold. Gives up, changing nothing, once `stop` is raised. A failure
  /// leaves the index as searchable as it was.
  [[nodiscard]] virtual std::expected<void, std::string> finish(const std::atomic<bool>& stop) {
    (void)stop;
    return {};
  }
};

class IndexSearcher {
 public:
  virtual ~IndexSearcher() = default;
  [[nodiscard]] virtual std::expected<IndexPage, std::string> search(const ParsedQuery& query, std::uint64_t offset,
                                                                     std::uint64_t limit) = 0;
};

class IndexStore {
 public:
  virtual ~IndexStore() = default;
  [[nodiscard]] virtual std::expected<std::unique_ptr<IndexWriter>, std::string> create_writer() = 0;
  [[nodiscard]] virtual std::expected<std::unique_ptr<IndexSearcher>, std::string> open_searcher() = 0;
  /// Deletes what the store keeps on disk; errors are ignored.
  virtual void remove() = 0;
};

}  // namespace service
