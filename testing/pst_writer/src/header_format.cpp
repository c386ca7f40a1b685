// header_format.cpp - header bytes and field places.
#include "pst_writer/header_format.hpp"

#include <algorithm>

#include "pff/checksum.hpp"

namespace pst_writer {
namespace {

// Fields the reader does not consult but that a sound file carries.
constexpr std::size_t kClientVersion = 12;  // wVerClient
constexpr std::size_t kPlatformCreate = 14;
constexpr std::size_t kPlatformAccess = 15;
constexpr std::size_t kNextPage = 32;   // bidNextP
constexpr std::size_t kUnique = 40;     // dwUnique
constexpr std::size_t kFreeMaps = 256;  // rgbFM and rgbFP, 128 bytes each, deprecated: all 0xFF
constexpr std::size_t kFreeMapsLength = 256;
constexpr std::size_t kNextBlock = 516;  // bidNextB

}  // namespace

void refresh_header_crcs(std::span<std::uint8_t> header) {
  namespace h = pff::header;
  put_le(header, h::kCrcPartial, pff::pst_checksum(header.subspan(h::kCrcStart, h::kCrcPartialLength)));
  put_le(header, h::kCrcFull, pff::pst_checksum(header.subspan(h::kCrcStart, h::kCrcFullLength)));
}

Bytes make_header(pff::PstFormat format, const HeaderFields& fields, const HeaderFacts& facts) {
  namespace h = pff::header;
  Bytes header(h::kSize, 0);
  std::copy(std::begin(h::kMagicBytes), std::end(h::kMagicBytes), header.begin());
  const std::uint16_t default_version =
      format == pff::PstFormat::Unicode4k ? h::kVersionUnicode4kLow : h::kVersionUnicode;
  put_le(header, h::kMagicClient, fields.client_magic);
  put_le(header, h::kVersion, fields.version.value_or(default_version));
  put_le(header, kClientVersion, std::uint16_t{19});
  header[kPlatformCreate] = 1;
  header[kPlatformAccess] = 1;
  put_le(header, kNextPage, facts.next_page);
  put_le(header, kUnique, std::uint32_t{1});
  put_le(header, h::kFileEof, fields.file_eof.value_or(facts.file_size));
  const pff::BlockRef node_root = fields.node_root.value_or(facts.node_root);
  const pff::BlockRef block_root = fields.block_root.value_or(facts.block_root);
  put_le(header, h::kNodeBtreeRoot, node_root.bid);
  put_le(header, h::kNodeBtreeRoot + 8, node_root.ib);
  put_le(header, h::kBlockBtreeRoot, block_root.bid);
  put_le(header, h::kBlockBtreeRoot + 8, block_root.ib);
  header[h::kAmapValid] = fields.amap_valid;
  std::fill_n(header.begin() + kFreeMaps, kFreeMapsLength, std::uint8_t{0xFF});
  header[h::kSentinel] = fields.sentinel;
  header[h::kCryptMethod] = facts.crypt_byte;
  put_le(header, kNextBlock, facts.next_block);
  refresh_header_crcs(header);
  return header;
}

HeaderPlace header_field_place(HeaderField field) noexcept {
  namespace h = pff::header;
  switch (field) {
    case HeaderField::Magic:
      return {h::kMagic, 4};
    case HeaderField::CrcPartial:
      return {h::kCrcPartial, 4};
    case HeaderField::ClientMagic:
      return {h::kMagicClient, 2};
    case HeaderField::Version:
      return {h::kVersion, 2};
    case HeaderField::FileEof:
      return {h::kFileEof, 8};
    case HeaderField::NodeRootBid:
      return {h::kNodeBtreeRoot, 8};
    case HeaderField::NodeRootIb:
      return {h::kNodeBtreeRoot + 8, 8};
    case HeaderField::BlockRootBid:
      return {h::kBlockBtreeRoot, 8};
    case HeaderField::BlockRootIb:
      return {h::kBlockBtreeRoot + 8, 8};
    case HeaderField::AmapValid:
      return {h::kAmapValid, 1};
    case HeaderField::Sentinel:
      return {h::kSentinel, 1};
    case HeaderField::CryptMethod:
      return {h::kCryptMethod, 1};
    case HeaderField::CrcFull:
      return {h::kCrcFull, 4};
  }
  return {0, 0};
}

std::string_view header_field_name(HeaderField field) noexcept {
  switch (field) {
    case HeaderField::Magic:
      return "dwMagic";
    case HeaderField::CrcPartial:
      return "dwCRCPartial";
    case HeaderField::ClientMagic:
      return "wMagicClient";
    case HeaderField::Version:
      return "wVer";
    case HeaderField::FileEof:
      return "ibFileEof";
    case HeaderField::NodeRootBid:
      return "BREFNBT.bid";
    case HeaderField::NodeRootIb:
      return "BREFNBT.ib";
    case HeaderField::BlockRootBid:
      return "BREFBBT.bid";
    case HeaderField::BlockRootIb:
      return "BREFBBT.ib";
    case HeaderField::AmapValid:
      return "fAMapValid";
    case HeaderField::Sentinel:
      return "bSentinel";
    case HeaderField::CryptMethod:
      return "bCryptMethod";
    case HeaderField::CrcFull:
      return "dwCRCFull";
  }
  return "?";
}

}  // namespace pst_writer
