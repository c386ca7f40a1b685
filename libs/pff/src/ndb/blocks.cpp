// blocks.cpp - turning a block id into checked, decoded and inflated bytes.
#include <fmt/format.h>

#include <algorithm>

#include "block_index.hpp"
#include "inflate.hpp"
#include "pff/block_encoding.hpp"
#include "pff/byte_cursor.hpp"
#include "pff/checksum.hpp"
#include "pff/pst_file.hpp"
#include "pst_file_handle.hpp"

namespace pff {
namespace {

/// The decimal text of a + b even when it does not fit 64 bits (for messages about offsets
/// that a damaged file pushes past the end of the address space).
std::string sum_text(std::uint64_t a, std::uint64_t b) {
  if (auto sum = checked_add(a, b)) return fmt::format("{}", *sum);
  // a + b = 2^64 + wrapped; add the decimal digits by hand.
  const std::string big = "18446744073709551616";
  const std::string low = fmt::format("{:0>20}", a + b);
  std::string out(big.size(), '0');
  int carry = 0;
  for (std::size_t i = big.size(); i-- > 0;) {
    const int digit = (big[i] - '0') + (low[i] - '0') + carry;
    out[i] = static_cast<char>('0' + digit % 10);
    carry = digit / 10;
  }
  return carry != 0 ? "1" + out : out;
}

}  // namespace

ReadResult<void> PstFile::ensure_block_index() {
  if (block_index_) return {};
  // An I/O error leaves the index unbuilt: a part-built index would answer "not in the block
  // index" for blocks the disk did not give.
  auto index = std::make_unique<detail::BlockIndex>();
  if (auto walked = walk_block_entries([&index](std::span<const BbtEntry> entries) { index->add(entries); }); !walked) {
    return std::unexpected(std::move(walked.error()));
  }
  index->finish();
  block_index_ = std::move(index);
  return {};
}

ReadResult<PstFile> PstFile::another_reader() {
  if (auto built = ensure_block_index(); !built) return std::unexpected(std::move(built.error()));
  PstFile reader;
  reader.handle_ = std::make_unique<Handle>(Handle{handle_->file, {}});
  reader.layout_ = layout_;
  reader.header_file_eof_ = header_file_eof_;
  reader.file_size_ = file_size_;
  reader.node_root_ = node_root_;
  reader.block_root_ = block_root_;
  reader.block_index_ = block_index_;
  reader.crypt_method_ = crypt_method_;
  reader.raw_crypt_byte_ = raw_crypt_byte_;
  reader.version_ = version_;
  reader.ost_ = ost_;
  reader.format_ = format_;
  return reader;
}

std::uint64_t PstFile::decoded_capacity() const noexcept {
  if (!layout_->four_k) return file_size_;
  constexpr std::uint64_t kLargestInflatedBlock = 65535;
  return (file_size_ / layout_->block_alignment + 1) * kLargestInflatedBlock;
}

ReadResult<std::size_t> PstFile::block_index_size() {
  if (auto built = ensure_block_index(); !built) return std::unexpected(std::move(built.error()));
  return block_index_->size();
}

ReadResult<Bytes> PstFile::read_block(Bid bid) {
  Bytes buffer;
  auto length = read_block_into(bid, buffer);
  if (!length) return std::unexpected(std::move(length.error()));
  buffer.resize(*length);
  return buffer;
}

ReadResult<std::span<const std::uint8_t>> PstFile::read_block_view(Bid bid) {
  auto length = read_block_into(bid, scratch_);
  if (!length) return std::unexpected(std::move(length.error()));
  return std::span<const std::uint8_t>(scratch_).first(*length);
}

ReadResult<std::size_t> PstFile::read_block_into(Bid bid, Bytes& buffer) {
  if (auto built = ensure_block_index(); !built) return std::unexpected(std::move(built.error()));
  const auto found = block_index_->find(bid);
  if (!found) {
    return std::unexpected(ReadError::not_present(fmt::format("block {} is not in the block index", bid)));
  }
  const detail::BlockPlace& entry = *found;
  const PageLayout& layout = *layout_;

  const std::uint64_t on_disk = layout.block_size_on_disk(entry.cb);
  const auto end = checked_add(entry.ib, on_disk);
  if (!end || *end > file_size_) {
    return std::unexpected(ReadError::damage(fmt::format("block {} runs to offset {} but the file ends at {}", bid,
                                                         sum_text(entry.ib, on_disk), file_size_)));
  }
  // Checked and decoded straight out of the read window: one pass copies and decodes.
  auto raw = read_view_at(entry.ib, static_cast<std::size_t>(on_disk));
  if (!raw) return std::unexpected(std::move(raw.error()));

  // The trailer is the last 16 (or 24) bytes of what was read: cb, wSig, dwCRC, bid and, in the
  // 4 KiB format, two more bytes and the inflated size. `on_disk` is at least a trailer, so the
  // fields are always there.
  ByteCursor fields(raw->last(layout.block_trailer_size), trailer::kCrc);
  const std::uint32_t stored_crc = fields.u32();
  const Bid trailer_bid = fields.u64();
  if (bid_key(trailer_bid) != bid_key(bid)) {
    return std::unexpected(ReadError::damage(
        fmt::format("block at offset {} identifies as {} but the index called it {}", entry.ib, trailer_bid, bid)));
  }
  const std::size_t cb = entry.cb;
  std::size_t inflated_size = cb;
  if (layout.block_trailer_size == 24) {
    fields.skip(trailer::kInflatedSize - fields.position());
    inflated_size = fields.u16();
  }
  const std::span<const std::uint8_t> stored = raw->first(cb);
  const CryptMethod crypt = bid_is_internal(bid) ? CryptMethod::None : crypt_method_;
  if (buffer.size() < cb) buffer.resize(cb);
  const std::span<std::uint8_t> data = std::span<std::uint8_t>(buffer).first(cb);
  // Permuted blocks, most of an archive, are checked and decoded in the same pass.
  const std::uint32_t computed =
      crypt == CryptMethod::Permute ? permute_decode_checked(stored, data) : pst_checksum(stored);
  if (stored_crc != computed) {
    problems_.record(fmt::format("block {} at offset {} fails its checksum (stored 0x{:08X}, computed 0x{:08X})", bid,
                                 entry.ib, stored_crc, computed));
  }

  if (crypt == CryptMethod::Unknown) {
    return std::unexpected(
        ReadError::damage(fmt::format("block {} uses unknown encoding method 0x{:02X}", bid, raw_crypt_byte_)));
  }
  if (crypt != CryptMethod::Permute) {
    std::copy(stored.begin(), stored.end(), data.begin());
    if (crypt == CryptMethod::Cyclic) cyclic_decode(data, static_cast<std::uint32_t>(bid & 0xFFFFFFFFu));
  }
  if (inflated_size == cb) return cb;

  // A trailer that understates the size does not make the block unreadable: what inflates is
  // returned with the length problem, up to the most any trailer could declare.
  auto inflated = detail::inflate_bounded(data, detail::kMaxInflatedBlockSize);
  if (!inflated) {
    return std::unexpected(
        ReadError::damage(fmt::format("block {} is compressed and would not inflate: {}", bid, inflated.error())));
  }
  if (inflated->size() != inflated_size) {
    problems_.record(
        fmt::format("block {} inflated to {} bytes, its trailer said {}", bid, inflated->size(), inflated_size));
  }
  const std::size_t length = inflated->size();
  buffer = std::move(*inflated);
  return length;
}

}  // namespace pff
