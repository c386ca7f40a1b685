// block_format.cpp - stored bytes, trailers and internal block bodies.
#include "pst_writer/block_format.hpp"

#include <zlib.h>

#include <stdexcept>

#include "pff/block_encoding.hpp"
#include "pff/checksum.hpp"

namespace pst_writer {
namespace {

Bytes zlib_compress(std::span<const std::uint8_t> data) {
  uLongf capacity = compressBound(static_cast<uLong>(data.size()));
  Bytes out(capacity);
  if (compress2(out.data(), &capacity, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("pst_writer: zlib compression failed");
  }
  out.resize(capacity);
  return out;
}

std::uint16_t checked_u16(std::size_t value) {
  if (value > UINT16_MAX) throw std::length_error("pst_writer: block larger than a 16-bit size field");
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::uint16_t block_signature(std::uint64_t ib, pff::Bid bid) noexcept {
  const std::uint64_t mixed = ib ^ bid;
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(mixed >> 16) ^ static_cast<std::uint16_t>(mixed));
}

std::uint16_t append_block(Bytes& out, std::span<const std::uint8_t> data, pff::Bid bid, std::uint64_t ib,
                           std::uint8_t crypt_byte, const pff::PageLayout& layout, const BlockStorage& storage) {
  // An explicit inflated size may belie the data (a test of a stream that inflates too far).
  const std::uint16_t inflated_size = storage.inflated_size ? *storage.inflated_size : checked_u16(data.size());
  Bytes compressed;
  if (storage.zlib) {
    if (!layout.four_k) throw std::invalid_argument("pst_writer: zlib blocks exist only in the 4 KiB format");
    compressed = zlib_compress(data);
    data = compressed;
  }
  const std::uint16_t cb = checked_u16(data.size());

  const std::size_t start = out.size();
  const auto on_disk = static_cast<std::size_t>(layout.block_size_on_disk(cb));
  out.resize(start + on_disk, 0);
  const std::span<std::uint8_t> whole(out.data() + start, on_disk);
  std::copy(data.begin(), data.end(), whole.begin());
  const std::span<std::uint8_t> stored = whole.first(cb);
  if (storage.encode && !pff::bid_is_internal(bid)) {
    if (crypt_byte == 1) pff::permute_encode(stored);
    if (crypt_byte == 2) pff::cyclic_decode(stored, static_cast<std::uint32_t>(bid & 0xFFFFFFFFu));
  }

  const std::span<std::uint8_t> trailer = whole.last(layout.block_trailer_size);
  put_le(trailer, pff::trailer::kCb, cb);
  put_le(trailer, pff::trailer::kSignature, block_signature(ib, bid));
  put_le(trailer, pff::trailer::kCrc, pff::pst_checksum(stored));
  put_le(trailer, pff::trailer::kBid, bid);
  if (layout.block_trailer_size == 24) put_le(trailer, pff::trailer::kInflatedSize, inflated_size);
  return cb;
}

TrailerPlace trailer_field_place(TrailerField field) noexcept {
  switch (field) {
    case TrailerField::Cb:
      return {pff::trailer::kCb, 2};
    case TrailerField::Signature:
      return {pff::trailer::kSignature, 2};
    case TrailerField::Crc:
      return {pff::trailer::kCrc, 4};
    case TrailerField::Bid:
      return {pff::trailer::kBid, 8};
    case TrailerField::InflatedSize:
      return {pff::trailer::kInflatedSize, 2};
  }
  return {0, 0};
}

BlockLimits block_limits(const pff::PageLayout& layout) noexcept {
  // The largest block is 8 KiB on disk; its data is what the trailer leaves.
  const std::size_t max_data = 8192 - layout.block_trailer_size;
  const std::size_t body = max_data - pff::block::kInternalHeader;
  return BlockLimits{max_data, body / pff::block::kXEntry, body / pff::block::kSlEntry, body / pff::block::kSiEntry};
}

Bytes make_data_tree_block(std::uint8_t level, std::span<const pff::Bid> children, std::uint32_t total_size) {
  Bytes out;
  out.reserve(pff::block::kInternalHeader + children.size() * pff::block::kXEntry);
  out.push_back(pff::block::kTypeDataTree);
  out.push_back(level);
  append_le(out, checked_u16(children.size()));
  append_le(out, total_size);
  for (const pff::Bid child : children) append_le(out, child);
  return out;
}

Bytes make_slblock(std::span<const SubnodeEntry> entries) {
  Bytes out;
  out.push_back(pff::block::kTypeSubnodeTree);
  out.push_back(0);
  append_le(out, checked_u16(entries.size()));
  append_le(out, std::uint32_t{0});
  for (const SubnodeEntry& entry : entries) {
    append_le(out, std::uint64_t{entry.nid});
    append_le(out, entry.bid_data);
    append_le(out, entry.bid_sub);
  }
  return out;
}

Bytes make_siblock(std::span<const SubnodeChild> children) {
  Bytes out;
  out.push_back(pff::block::kTypeSubnodeTree);
  out.push_back(1);
  append_le(out, checked_u16(children.size()));
  append_le(out, std::uint32_t{0});
  for (const SubnodeChild& child : children) {
    append_le(out, std::uint64_t{child.first_nid});
    append_le(out, child.bid);
  }
  return out;
}

}  // namespace pst_writer
