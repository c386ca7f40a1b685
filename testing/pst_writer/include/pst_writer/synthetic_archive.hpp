// synthetic_archive.hpp - streams a large archive of synthetic folders and items straight to a
// file, for benchmarks and scale tests (about 1 GiB with the defaults, in seconds).
//
// Only the B-tree entries are held in memory (a few dozen bytes per block and node); block
// bytes go out as they are made. The archive holds the message store (0x21), the name-to-id
// map (0x61), the root folder (0x122), `folder_count` folders under it each with its contents
// table node, and `item_count` items (node type 0x04) spread over the folders in turn. Each
// item's data is `item_data_size` bytes in blocks of `item_block_size` under an XBLOCK.
// Folder, store and map nodes carry a small opaque data block: the node-database layer's
// stand-in until the heap and property layers of the writer exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "pff/format.hpp"
#include "pst_writer/bytes.hpp"

namespace pst_writer {

struct SyntheticArchiveOptions {
  pff::PstFormat format = pff::PstFormat::Unicode;
  std::uint8_t crypt_byte = 0;               // 0 none, 1 permute, 2 cyclic
  std::uint32_t folder_count = 20;
  std::uint32_t item_count = 100'000;
  std::size_t item_data_size = 10 * 1024;
  /// Data bytes per block of an item; 0: the format's largest. An item of more than one block
  /// gets an XBLOCK (or an XXBLOCK when it needs more than one XBLOCK).
  std::size_t item_block_size = 4096;
};

/// What was written.
struct SyntheticArchiveCounts {
  std::uint64_t folders = 0;          // type 0x02 nodes, the root folder included
  std::uint64_t contents_tables = 0;  // type 0x0E nodes
  std::uint64_t items = 0;            // type 0x04 nodes
  std::uint64_t nodes = 0;            // node B-tree entries
  std::uint64_t data_blocks = 0;
  std::uint64_t internal_blocks = 0;
  std::uint64_t item_data_bytes = 0;
  std::uint64_t file_size = 0;
};

/// Node id of the synthetic item number `index` (0-based) and of folder number `index`.
[[nodiscard]] pff::Nid synthetic_item_nid(std::uint32_t index) noexcept;
[[nodiscard]] pff::Nid synthetic_folder_nid(std::uint32_t index) noexcept;

/// The data the writer stores for item `nid` (`size` bytes), for readers that check what they
/// read back. Cheap: a slice of one fixed pseudo-random pattern that depends on the node id.
[[nodiscard]] Bytes synthetic_item_data(pff::Nid nid, std::size_t size);

/// Writes the archive to `path` (created or truncated). Errors: the file cannot be written;
/// REQUIRES: sizes that fit the format (an item of at most two data-tree levels).
[[nodiscard]] std::expected<SyntheticArchiveCounts, std::string> write_synthetic_archive(
    const std::filesystem::path& path, const SyntheticArchiveOptions& options = {});

}  // namespace pst_writer
