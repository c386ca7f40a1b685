// format.hpp - on-disk constants of the PST node database: header fields, page and block
// geometry, type bytes. Readers and the test writer both take their offsets from here.
//
// Header (little-endian, offsets from the start of the file; 564 bytes in all):
//
//   OFFSET SIZE  FIELD          DESCRIPTION
//   0      4     dwMagic        "!BDN"
//   4      4     dwCRCPartial   checksum of bytes 8..478 (471 bytes)
//   8      2     wMagicClient   "SM" (PST) or "SO" (OST)
//   10     2     wVer           14/15 ANSI, 23 Unicode, 36/37 Unicode with 4 KiB pages
//   184    8     ibFileEof      the size the file claims to have
//   216    16    BREFNBT        node B-tree root: bid, then ib
//   232    16    BREFBBT        block B-tree root: bid, then ib
//   248    1     fAMapValid     0 when the allocation map is invalid
//   512    1     bSentinel      0x80
//   513    1     bCryptMethod   0 none, 1 permute, 2 cyclic
//   524    4     dwCRCFull      checksum of bytes 8..523 (516 bytes)
//
// Page (512 or 4096 bytes): entries from offset 0, then the count fields, then the trailer:
//
//                     512-byte   4096-byte
//   cEnt              u8  @488   u16 @4056
//   cEntMax           u8  @489   u16 @4058
//   cbEnt             u8  @490   u8  @4060
//   cLevel            u8  @491   u8  @4061
//   ptype             u8  @496   u8  @4072   0x80 block B-tree, 0x81 node B-tree
//   ptypeRepeat       u8  @497   u8  @4073   must equal ptype
//   wSig              u16 @498   u16 @4074
//   dwCRC             u32 @500   u32 @4076   checksum of bytes 0 .. trailer offset - 1
//   bid               u64 @504   u64 @4080   the page's own block id
//
// Block: cb data bytes, padding, then a trailer in the last 16 (or 24) bytes of
// round_up(cb + trailer, alignment):
//
//   @0 cb u16, @2 wSig u16, @4 dwCRC u32 (of the cb stored bytes), @8 bid u64,
//   4 KiB format only: @18 inflated size u16 (equals cb when stored uncompressed).
//
// Invariants the reader relies on (and checks, since the file is untrusted):
//   (1) a page's trailer bid equals the bid it was reached by, bit 0 aside;
//   (2) a block's trailer bid equals the bid it was looked up by, bit 0 aside;
//   (3) bit 1 of a bid marks an internal block (data tree or subnode tree), never encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pff {

using Bid = std::uint64_t;
using Nid = std::uint32_t;

/// Block ids compare without bit 0.
[[nodiscard]] constexpr Bid bid_key(Bid bid) noexcept { return bid & ~Bid{1}; }
/// Bit 1 marks an internal block: an XBLOCK, XXBLOCK, SLBLOCK or SIBLOCK.
[[nodiscard]] constexpr bool bid_is_internal(Bid bid) noexcept { return (bid & 2) != 0; }
/// The low five bits of a node id are its type.
[[nodiscard]] constexpr std::uint32_t nid_type(Nid nid) noexcept { return nid & 0x1F; }

namespace header {
inline constexpr std::size_t kSize = 564;
inline constexpr std::size_t kMagic = 0;
inline constexpr std::size_t kCrcPartial = 4;
inline constexpr std::size_t kMagicClient = 8;
inline constexpr std::size_t kVersion = 10;
inline constexpr std::size_t kFileEof = 184;
inline constexpr std::size_t kNodeBtreeRoot = 216;
inline constexpr std::size_t kBlockBtreeRoot = 232;
inline constexpr std::size_t kAmapValid = 248;
inline constexpr std::size_t kSentinel = 512;
inline constexpr std::size_t kCryptMethod = 513;
inline constexpr std::size_t kCrcFull = 524;
/// The partial checksum covers bytes 8..478, the full one bytes 8..523.
inline constexpr std::size_t kCrcStart = 8;
inline constexpr std::size_t kCrcPartialLength = 471;
inline constexpr std::size_t kCrcFullLength = 516;

inline constexpr std::uint8_t kMagicBytes[4] = {0x21, 0x42, 0x44, 0x4E};  // "!BDN"
inline constexpr std::uint16_t kClientPst = 0x4D53;                       // "SM"
inline constexpr std::uint16_t kClientOst = 0x4F53;                       // "SO"
inline constexpr std::uint8_t kSentinelValue = 0x80;

inline constexpr std::uint16_t kVersionAnsiLow = 14;
inline constexpr std::uint16_t kVersionAnsiHigh = 15;
inline constexpr std::uint16_t kVersionUnicode = 23;
inline constexpr std::uint16_t kVersionUnicode4kLow = 36;
inline constexpr std::uint16_t kVersionUnicode4kHigh = 37;
}  // namespace header

namespace page {
inline constexpr std::uint8_t kBlockBtree = 0x80;
inline constexpr std::uint8_t kNodeBtree = 0x81;
/// Smallest entry sizes accepted: intermediate entries, node leaf entries, block leaf entries.
inline constexpr std::size_t kMinIntermediateEntry = 24;
inline constexpr std::size_t kMinNodeLeafEntry = 28;
inline constexpr std::size_t kMinBlockLeafEntry = 20;
/// The root is depth 0; pages deeper than this are not read.
inline constexpr unsigned kMaxDepth = 32;
}  // namespace page

namespace block {
inline constexpr std::uint8_t kTypeDataTree = 0x01;     // XBLOCK (level 1) and XXBLOCK (level 2)
inline constexpr std::uint8_t kTypeSubnodeTree = 0x02;  // SLBLOCK (level 0) and SIBLOCK (level 1)
inline constexpr std::size_t kInternalHeader = 8;
inline constexpr std::size_t kSlEntry = 24;
inline constexpr std::size_t kSiEntry = 16;
inline constexpr std::size_t kXEntry = 8;
}  // namespace block

namespace node_type {
inline constexpr std::uint32_t kNormalFolder = 0x02;
inline constexpr std::uint32_t kNormalMessage = 0x04;
inline constexpr std::uint32_t kAssociatedMessage = 0x08;
inline constexpr std::uint32_t kContentsTable = 0x0E;
inline constexpr Nid kMessageStore = 0x21;
inline constexpr Nid kNameToIdMap = 0x61;
}  // namespace node_type

enum class PstFormat { Ansi, Unicode, Unicode4k };

/// "ANSI", "Unicode" or "Unicode (4K pages)".
[[nodiscard]] std::string_view format_label(PstFormat format) noexcept;

/// Page and block geometry, fixed per format.
struct PageLayout {
  std::size_t page_size;
  std::size_t page_trailer_offset;
  std::size_t entry_area_size;
  std::size_t block_alignment;
  std::size_t block_trailer_size;
  bool four_k;

  // Offsets of the page's count fields and trailer fields.
  [[nodiscard]] constexpr std::size_t entry_count_offset() const noexcept { return entry_area_size; }
  [[nodiscard]] constexpr std::size_t entry_size_offset() const noexcept {
    return four_k ? entry_area_size + 4 : entry_area_size + 2;
  }
  [[nodiscard]] constexpr std::size_t level_offset() const noexcept {
    return four_k ? entry_area_size + 5 : entry_area_size + 3;
  }
  [[nodiscard]] constexpr std::size_t ptype_offset() const noexcept { return page_trailer_offset; }
  [[nodiscard]] constexpr std::size_t ptype_repeat_offset() const noexcept { return page_trailer_offset + 1; }
  [[nodiscard]] constexpr std::size_t page_crc_offset() const noexcept { return page_trailer_offset + 4; }
  [[nodiscard]] constexpr std::size_t page_bid_offset() const noexcept { return page_trailer_offset + 8; }

  /// Bytes a block of `cb` data bytes occupies on disk: cb + trailer rounded up to the alignment.
  [[nodiscard]] constexpr std::uint64_t block_size_on_disk(std::uint64_t cb) const noexcept {
    const std::uint64_t raw = cb + block_trailer_size;
    return (raw + block_alignment - 1) / block_alignment * block_alignment;
  }
};

inline constexpr PageLayout kUnicodeLayout{512, 496, 488, 64, 16, false};
inline constexpr PageLayout kUnicode4kLayout{4096, 4072, 4056, 512, 24, true};

[[nodiscard]] constexpr const PageLayout& layout_for(PstFormat format) noexcept {
  return format == PstFormat::Unicode4k ? kUnicode4kLayout : kUnicodeLayout;
}

/// Block trailer field offsets, from the start of the trailer.
namespace trailer {
inline constexpr std::size_t kCb = 0;
inline constexpr std::size_t kSignature = 2;
inline constexpr std::size_t kCrc = 4;
inline constexpr std::size_t kBid = 8;
inline constexpr std::size_t kInflatedSize = 18;  // 24-byte trailers only
}  // namespace trailer

enum class CryptMethod { None, Permute, Cyclic, Unknown };

/// "None", "Permute", "Cyclic" or "Unknown".
[[nodiscard]] std::string_view crypt_method_name(CryptMethod method) noexcept;

/// A reference to a page or block: its id and byte offset.
struct BlockRef {
  Bid bid = 0;
  std::uint64_t ib = 0;
  friend bool operator==(const BlockRef&, const BlockRef&) = default;
};

}  // namespace pff
