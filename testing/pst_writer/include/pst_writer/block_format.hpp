// block_format.hpp - the bytes of one block on disk and of the internal blocks (XBLOCK,
// XXBLOCK, SLBLOCK, SIBLOCK) that data trees and subnode trees are made of.
//
// A block on disk is its stored bytes, zero padding, then the trailer in the last 16 (Unicode)
// or 24 (4 KiB format) bytes of round_up(cb + trailer, alignment). Data blocks are stored
// encoded by the file's crypt method (compressed first, in the 4 KiB format, when asked);
// internal blocks are stored as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pff/format.hpp"
#include "pst_writer/bytes.hpp"

namespace pst_writer {

/// How the writer stores one block's bytes.
struct BlockStorage {
  /// Encode data blocks by the file's crypt method (internal blocks never are). False stores
  /// the given bytes as they are, for tests that decode chosen stored bytes.
  bool encode = true;
  /// 4 KiB format only: store the bytes as a zlib stream; the trailer's inflated size is then
  /// the uncompressed size.
  bool zlib = false;
  /// Overrides the trailer's inflated size (4 KiB format only), e.g. to declare fewer bytes
  /// than the stream inflates to.
  std::optional<std::uint16_t> inflated_size;
};

/// Appends one whole block as it sits on disk to `out`: the stored bytes (compressed and/or
/// encoded as `storage` and `crypt_byte` say), zero padding to the alignment, and the trailer.
/// `ib` is the file offset the block will have; it goes into the trailer signature. Returns the
/// stored size cb. REQUIRES: cb and the inflated size fit 16 bits; zlib only in the 4 KiB format.
std::uint16_t append_block(Bytes& out, std::span<const std::uint8_t> data, pff::Bid bid, std::uint64_t ib,
                           std::uint8_t crypt_byte, const pff::PageLayout& layout, const BlockStorage& storage = {});

/// Block trailer fields tests damage by name, with their offset inside the trailer and width.
enum class TrailerField { Cb, Signature, Crc, Bid, InflatedSize };
struct TrailerPlace {
  std::size_t offset;
  std::size_t width;
};
[[nodiscard]] TrailerPlace trailer_field_place(TrailerField field) noexcept;

/// The 16-bit signature of a page or block trailer: derived from its offset and id.
[[nodiscard]] std::uint16_t block_signature(std::uint64_t ib, pff::Bid bid) noexcept;

/// Size limits of blocks and internal blocks in one format.
struct BlockLimits {
  std::size_t max_data;         // data bytes per block
  std::size_t xblock_entries;   // child ids per XBLOCK or XXBLOCK
  std::size_t slblock_entries;  // entries per SLBLOCK
  std::size_t siblock_entries;  // entries per SIBLOCK
};

/// The format's limits: 8176 data bytes per block in Unicode files (an 8 KiB block less its
/// trailer), 8168 in 4 KiB-format files; internal blocks hold as many entries as fit.
[[nodiscard]] BlockLimits block_limits(const pff::PageLayout& layout) noexcept;

/// An XBLOCK (level 1, children are data blocks) or XXBLOCK (level 2, children are XBLOCKs).
[[nodiscard]] Bytes make_data_tree_block(std::uint8_t level, std::span<const pff::Bid> children,
                                         std::uint32_t total_size);

/// One SLBLOCK entry: a subnode with its data and subnode tree.
struct SubnodeEntry {
  pff::Nid nid = 0;
  pff::Bid bid_data = 0;
  pff::Bid bid_sub = 0;
};

/// An SLBLOCK (level 0) holding `entries` in the given order.
[[nodiscard]] Bytes make_slblock(std::span<const SubnodeEntry> entries);

/// One SIBLOCK entry: the first subnode id below the child, and the child SLBLOCK/SIBLOCK.
struct SubnodeChild {
  pff::Nid first_nid = 0;
  pff::Bid bid = 0;
};

/// An SIBLOCK (level 1) over `children`.
[[nodiscard]] Bytes make_siblock(std::span<const SubnodeChild> children);

}  // namespace pst_writer
