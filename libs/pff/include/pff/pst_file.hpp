// pst_file.hpp - the open, read-only handle on one PST or OST file.
//
// `PstFile::open` checks the header and records its non-fatal defects; the node scan, the block
// list and block reads record damage in the same `ProblemLog` and go on. Reads fail with a
// `ReadError` whose class says whether the disk failed (`Io`: it ends every walk and is never
// recorded as damage), the file is damaged, or it lacks what was asked for. Every reading
// operation moves the file position or the problem log and so needs exclusive use of the
// `PstFile`. Pages, subtree walks and header fields are the reader's own business and are not
// offered here: a caller sees nodes, blocks and node data.
//
// Usage:
//   auto file = pff::PstFile::open(path);
//   if (!file) return show(file.error().to_string());
//   pff::NodeScan scan;
//   if (auto scanned = file->scan_nodes(scan); !scanned) return show(scanned.error().text);  // I/O
//   for (const auto& item : scan.items) {
//     auto blocks = file->read_node_data(item.bid_data);  // ReadError, or the data blocks
//     auto subnodes = file->read_subnode_tree(item.bid_sub);
//   }
//   auto entries = file->collect_block_entries();  // every block the file lists, in tree order
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "pff/format.hpp"
#include "pff/nodes.hpp"
#include "pff/problem_log.hpp"
#include "pff/pst_open_error.hpp"
#include "pff/read_error.hpp"

namespace pff {

using Bytes = std::vector<std::uint8_t>;

/// What a data-block callback returns: nothing, or an error that stops the stream and is
/// returned as it is.
using BlockSinkResult = std::expected<void, ReadError>;
using BlockSink = std::function<BlockSinkResult(std::span<const std::uint8_t>)>;
/// What a walk of the block B-tree gives its leaf entries to: a few at a time, in tree order.
using BlockEntrySink = std::function<void(std::span<const BbtEntry>)>;

namespace detail {
struct PstFileInternals;  // src/ndb/pst_file_internals.hpp
class BlockIndex;         // src/ndb/block_index.hpp
class PageSet;            // src/ndb/page_set.hpp
template <typename T>
class ChunkedArray;  // src/ndb/chunked_array.hpp
}  // namespace detail

class PstFile {
 public:
  /// Opens `path` read-only and checks its header. Fails only when the file cannot be read, is
  /// not a PST/OST file, is too short for a header, is an ANSI file or has an unknown version;
  /// every other header defect is a problem and the file opens. Nothing but the header is read.
  [[nodiscard]] static std::expected<PstFile, PstOpenError> open(const std::filesystem::path& path);

  PstFile(PstFile&&) noexcept;
  PstFile& operator=(PstFile&&) noexcept;
  PstFile(const PstFile&) = delete;
  PstFile& operator=(const PstFile&) = delete;
  ~PstFile();

  /// Another reader of the same open file, for another thread: it shares this file's
  /// descriptor (so it reads the very file this one opened, whatever its name leads to now;
  /// positional reads of one descriptor do not disturb each other), its header facts and its
  /// block index, built here first when need be and then never changed. Its read-ahead window,
  /// block buffer and problem log (empty) are its own, so the two may be used at the same time,
  /// each by one thread; the test seam of `fail_reads_after` is not carried over. Fails with
  /// `Io` when the block index cannot be built.
  [[nodiscard]] ReadResult<PstFile> another_reader();

  // --- Facts of the header -------------------------------------------------------------
  [[nodiscard]] PstFormat format() const noexcept { return format_; }
  [[nodiscard]] std::uint16_t version() const noexcept { return version_; }
  [[nodiscard]] bool is_ost() const noexcept { return ost_; }
  [[nodiscard]] CryptMethod crypt_method() const noexcept { return crypt_method_; }
  [[nodiscard]] std::uint8_t raw_crypt_byte() const noexcept { return raw_crypt_byte_; }
  [[nodiscard]] std::uint64_t file_size() const noexcept { return file_size_; }
  [[nodiscard]] std::uint64_t header_file_eof() const noexcept { return header_file_eof_; }
  /// The most bytes the file's blocks can decode to: blocks do not overlap, an uncompressed
  /// block holds no more than it occupies, and in the 4 KiB format a compressed block of one
  /// alignment unit inflates to at most 65,535 bytes. Reads bound what they copy by it
  /// (read_budget.hpp).
  [[nodiscard]] std::uint64_t decoded_capacity() const noexcept;
  [[nodiscard]] const PageLayout& layout() const noexcept { return *layout_; }
  [[nodiscard]] BlockRef node_btree_root() const noexcept { return node_root_; }
  [[nodiscard]] BlockRef block_btree_root() const noexcept { return block_root_; }
  [[nodiscard]] const ProblemLog& problems() const noexcept { return problems_; }
  /// Lets layers above record their own non-fatal damage in the same log.
  [[nodiscard]] ProblemLog& problems() noexcept { return problems_; }

  // --- B-trees ------------------------------------------------------------------------
  /// Walks the whole node B-tree from the header's root into `scan`; every damaged page becomes
  /// a problem and is skipped, so the walk completes unless a read fails with an I/O error,
  /// which ends the walk and is returned (what `scan` holds then is incomplete).
  [[nodiscard]] ReadResult<void> scan_nodes(NodeScan& scan);

  /// Walks the whole block B-tree from the header's root, in tree order.
  [[nodiscard]] ReadResult<std::vector<BbtEntry>> collect_block_entries();

  // --- Blocks and node data ------------------------------------------------------------
  /// One block's data: checked against its trailer, decoded and (4 KiB format) inflated. A
  /// block id the index lacks is `NotPresent`; the block index is built at the first call, and
  /// an I/O error while building it is returned (the index is then built at a later call).
  [[nodiscard]] ReadResult<Bytes> read_block(Bid bid);
  /// The same data as `read_block`, as a view into a buffer the file reuses: valid until the
  /// next block read. Streaming readers use it to avoid one allocation per block.
  [[nodiscard]] ReadResult<std::span<const std::uint8_t>> read_block_view(Bid bid);
  /// A node's data as its list of data blocks, following XBLOCK/XXBLOCK data trees. Bid 0 gives
  /// an empty list.
  [[nodiscard]] ReadResult<std::vector<Bytes>> read_node_data(Bid bid_data);
  /// Streams a node's data blocks to `sink` one at a time, in order; the sink's error stops the
  /// stream and is returned. Bid 0 calls nothing.
  [[nodiscard]] BlockSinkResult for_each_data_block(Bid bid_data, const BlockSink& sink);
  /// The node's total data size, from the top block of its data tree only. Bid 0 gives 0.
  [[nodiscard]] ReadResult<std::uint64_t> data_size(Bid bid_data);
  /// A node's subnode tree (SLBLOCK/SIBLOCK). Bid 0 gives an empty map.
  [[nodiscard]] ReadResult<SubnodeMap> read_subnode_tree(Bid bid_sub);

  /// Entries of the block index (built at the first block read); for diagnostics and tests.
  [[nodiscard]] ReadResult<std::size_t> block_index_size();

  /// Test seam: the next `reads` reads from the file succeed as usual, every later one fails
  /// with the I/O error a failing disk gives ("Input/output error"), whether or not its bytes
  /// were read ahead. Lets tests show that such failures end walks and item reads as I/O errors.
  void fail_reads_after(std::uint64_t reads) noexcept { reads_before_failure_ = reads; }

 private:
  PstFile() = default;

  struct Handle;                           // the OS file descriptor, closed on destruction
  friend struct detail::PstFileInternals;  // the page reads and walks, for the reader's own sources

  /// Reads and checks one page. Errors: offset outside the file (damage), read failure (I/O),
  /// mismatched type bytes, wrong trailer bid (damage). A checksum mismatch is recorded as a
  /// problem and the page is still returned.
  [[nodiscard]] ReadResult<Bytes> read_page(Bid bid, std::uint64_t ib);
  /// The same page as `read_page`, as a view into the read-ahead window: valid until the next
  /// read.
  [[nodiscard]] ReadResult<std::span<const std::uint8_t>> read_page_view(Bid bid, std::uint64_t ib);
  /// Walks one node B-tree subtree into `scan`, as `scan_nodes` does from the root, but with the
  /// items into `items`.
  [[nodiscard]] ReadResult<void> walk_node_btree(Bid bid, std::uint64_t ib, std::uint8_t expected_type, unsigned depth,
                                                 detail::PageSet& visited, NodeScan& scan,
                                                 detail::ChunkedArray<NbtEntry>& items);
  /// Walks one block B-tree subtree, giving its leaf entries to `on_entries` in tree order; I/O
  /// errors end it as above.
  [[nodiscard]] ReadResult<void> walk_block_btree(Bid bid, std::uint64_t ib, unsigned depth, detail::PageSet& visited,
                                                  const BlockEntrySink& on_entries);
  /// Walks the whole block B-tree from the header's root, as `collect_block_entries` does.
  [[nodiscard]] ReadResult<void> walk_block_entries(const BlockEntrySink& on_entries);

  /// Counts one read request against the test seam of `fail_reads_after`.
  [[nodiscard]] ReadResult<void> count_read_request();
  /// Reads exactly `out.size()` bytes at `offset`, which the caller has checked lie inside the
  /// file as measured at open: every failure, a short read included, is an I/O error.
  [[nodiscard]] ReadResult<void> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out);
  /// The `size` bytes at `offset` as a view into the read-ahead window, valid until the next read;
  /// failures as for `read_exact_at`.
  [[nodiscard]] ReadResult<std::span<const std::uint8_t>> read_view_at(std::uint64_t offset, std::size_t size);
  [[nodiscard]] ReadResult<void> ensure_block_index();
  /// Reads block `bid` into `buffer` (grown as needed, never shrunk) and returns the length of
  /// its data at the start of `buffer`.
  [[nodiscard]] ReadResult<std::size_t> read_block_into(Bid bid, Bytes& buffer);

  std::unique_ptr<Handle> handle_;
  ProblemLog problems_;
  const PageLayout* layout_ = &kUnicodeLayout;
  std::uint64_t header_file_eof_ = 0;
  std::uint64_t file_size_ = 0;
  BlockRef node_root_;
  BlockRef block_root_;
  std::shared_ptr<const detail::BlockIndex> block_index_;  // built at the first block read, then never changed
  Bytes scratch_;                                          // the buffer behind read_block_view
  std::optional<std::uint64_t> reads_before_failure_;      // the test seam of fail_reads_after
  CryptMethod crypt_method_ = CryptMethod::None;
  std::uint8_t raw_crypt_byte_ = 0;
  std::uint16_t version_ = 0;
  bool ost_ = false;
  PstFormat format_ = PstFormat::Unicode;
};

}  // namespace pff
