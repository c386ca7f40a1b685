// synthetic_archive.hpp - streams a large archive of synthetic folders and items straight to a
// file, for benchmarks and scale tests (100,000 items in a few seconds).
//
// Only the B-tree entries are held in memory (a few dozen bytes per block and node); block
// bytes go out as they are made. The archive is a real one: the message store (0x21) names a
// top folder as its IPM subtree, the name-to-id map (0x61) holds the thirteen names item
// reading resolves, and the root folder (0x122), the top folder and `folder_count` folders
// below it are property contexts, each folder with its contents table node. The `item_count`
// items (node type 0x04) are spread over the folders in turn; each is a message context with
// class, subject, sender, recipients, times and a plain-text body of `body_size` bytes in
// a subnode (blocks of `item_block_size` under an XBLOCK), a recipient table, and every
// `attachment_every`-th item one small by-value attachment with its attachment table.
// `messages = false` writes the older layout instead: opaque item data of `item_data_size`
// bytes and small opaque bodies for the other nodes, for node-database tests.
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
  std::uint8_t crypt_byte = 0;  // 0 none, 1 permute, 2 cyclic
  std::uint32_t folder_count = 20;
  std::uint32_t item_count = 100'000;
  /// Bytes of each item's opaque data when `messages` is false.
  std::size_t item_data_size = 10 * 1024;
  /// Data bytes per block of an item; 0: the format's largest. An item of more than one block
  /// gets an XBLOCK (or an XXBLOCK when it needs more than one XBLOCK).
  std::size_t item_block_size = 4096;
  /// False: the opaque layout described above.
  bool messages = true;
  /// Bytes of each item's plain-text body (UTF-16LE) in the message layout.
  std::size_t body_size = 8 * 1024;
  /// Recipients per item (at most 8).
  std::uint32_t recipients_per_item = 2;
  /// Every n-th item gets one small attachment; 0: none.
  std::uint32_t attachment_every = 10;
};

/// What was written.
struct SyntheticArchiveCounts {
  std::uint64_t folders = 0;          // type 0x02 nodes, the root folder included
  std::uint64_t contents_tables = 0;  // type 0x0E nodes
  std::uint64_t items = 0;            // type 0x04 nodes
  std::uint64_t nodes = 0;            // node B-tree entries
  std::uint64_t data_blocks = 0;
  std::uint64_t internal_blocks = 0;
  std::uint64_t item_data_bytes = 0;  // body bytes (opaque data bytes in the opaque layout)
  std::uint64_t attachments = 0;
  std::uint64_t file_size = 0;
};

/// Node id of the synthetic item number `index` (0-based) and of folder number `index`.
[[nodiscard]] pff::Nid synthetic_item_nid(std::uint32_t index) noexcept;
[[nodiscard]] pff::Nid synthetic_folder_nid(std::uint32_t index) noexcept;

/// The opaque data the writer stores for item `nid` (`size` bytes) when `messages` is false,
/// for readers that check what they read back. Cheap: a slice of one fixed pseudo-random
/// pattern that depends on the node id.
[[nodiscard]] Bytes synthetic_item_data(pff::Nid nid, std::size_t size);

/// The subject the writer gives item number `index`.
[[nodiscard]] std::string synthetic_item_subject(std::uint32_t index);
/// The node id of the top folder the store names as its IPM subtree.
[[nodiscard]] pff::Nid synthetic_top_folder_nid() noexcept;

/// Writes the archive to `path` (created or truncated). Errors: the file cannot be written;
/// REQUIRES: sizes that fit the format (an item of at most two data-tree levels).
[[nodiscard]] std::expected<SyntheticArchiveCounts, std::string> write_synthetic_archive(
    const std::filesystem::path& path, const SyntheticArchiveOptions& options = {});

}  // namespace pst_writer
