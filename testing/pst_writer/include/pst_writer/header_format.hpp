// header_format.hpp - the 564-byte file header: every field the writer sets, with defaults of
// a sound file, and named places of the fields tests damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pff/format.hpp"
#include "pst_writer/bytes.hpp"

namespace pst_writer {

/// Header values a test may choose. Absent optionals take what the finished file gives.
struct HeaderFields {
  std::optional<std::uint16_t> version;  // default: 23, or 36 for the 4 KiB format
  std::uint16_t client_magic = pff::header::kClientPst;
  std::uint8_t sentinel = pff::header::kSentinelValue;
  std::uint8_t amap_valid = 2;              // "valid, new style" in sound files
  std::optional<std::uint64_t> file_eof;    // default: the file's real size
  std::optional<pff::BlockRef> node_root;   // default: the written node B-tree root
  std::optional<pff::BlockRef> block_root;  // default: the written block B-tree root
};

/// What the finished file contributes to the header.
struct HeaderFacts {
  std::uint64_t file_size = 0;
  pff::BlockRef node_root;
  pff::BlockRef block_root;
  pff::Bid next_block = 0;
  pff::Bid next_page = 0;
  std::uint8_t crypt_byte = 0;
};

/// Builds the header with both checksums right.
[[nodiscard]] Bytes make_header(pff::PstFormat format, const HeaderFields& fields, const HeaderFacts& facts);

/// Recomputes the partial and full checksums of a header in place (`header` is at least 564 bytes).
void refresh_header_crcs(std::span<std::uint8_t> header);

/// Header fields tests damage by name.
enum class HeaderField {
  Magic,
  CrcPartial,
  ClientMagic,
  Version,
  FileEof,
  NodeRootBid,
  NodeRootIb,
  BlockRootBid,
  BlockRootIb,
  AmapValid,
  Sentinel,
  CryptMethod,
  CrcFull
};

struct HeaderPlace {
  std::size_t offset;
  std::size_t width;
};
[[nodiscard]] HeaderPlace header_field_place(HeaderField field) noexcept;
[[nodiscard]] std::string_view header_field_name(HeaderField field) noexcept;

}  // namespace pst_writer
