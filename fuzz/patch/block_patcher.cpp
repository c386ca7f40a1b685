// block_patcher.cpp - applying patch records to the decoded payloads of an archive's blocks.
#include "block_patcher.hpp"

#include <algorithm>
#include <map>

#include "pff/block_encoding.hpp"
#include "pff/checksum.hpp"
#include "pff/pst_file.hpp"
#include "read_file.hpp"

namespace quillmere_fuzz {
namespace {

// Turns a byte string of patch records into a changed copy of an archive whose touched blocks
// carry a fresh checksum. Loading keeps the raw image and lists the blocks that can be patched;
// applying decodes each touched block once, edits the plain payload, then encodes it back into the
// copy. The loaded image stays unchanged, so each call starts from the same archive.
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void write_u32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

/// Decodes (`decode`) or encodes a data block's payload in place; internal blocks are stored
/// as they are.
void transcode(std::span<std::uint8_t> payload, pff::Bid bid, pff::CryptMethod crypt, bool decode) {
  if (pff::bid_is_internal(bid)) return;
  switch (crypt) {
    case pff::CryptMethod::Permute:
      if (decode)
        pff::permute_decode(payload);
      else
        pff::permute_encode(payload);
      break;
    case pff::CryptMethod::Cyclic:
      // The cyclic method is its own inverse, so one call serves both directions; its key is the
      // low 32 bits of the block id.
      pff::cyclic_decode(payload, static_cast<std::uint32_t>(bid & 0xFFFFFFFFu));
      break;
    case pff::CryptMethod::None:
    case pff::CryptMethod::Unknown:
      break;
  }
}

}  // namespace

std::expected<BlockPatcher, std::string> BlockPatcher::load(const std::filesystem::path& path) {
  auto pst = pff::PstFile::open(path);
  if (!pst) return std::unexpected("cannot open " + path.string() + ": " + pst.error().to_string());
  BlockPatcher patcher;
  auto image = read_file(path);
  if (!image || image->size() != pst->file_size()) return std::unexpected("cannot read " + path.string());
  patcher.image_ = std::move(*image);
  patcher.layout_ = &pst->layout();
  patcher.crypt_ = pst->crypt_method();
  const pff::PageLayout& layout = *patcher.layout_;
  auto entries = pst->collect_block_entries();
  if (!entries) return std::unexpected("cannot list the blocks of " + path.string() + ": " + entries.error().text);
  for (const pff::BbtEntry& entry : *entries) {
    const std::uint64_t on_disk = layout.block_size_on_disk(entry.cb);
    // Testing `ib` first keeps the subtraction from wrapping, where `ib + on_disk` could overflow.
    // Empty blocks are dropped because `apply` takes offsets modulo `cb`.
    if (entry.cb == 0 || entry.ib > patcher.image_.size() || on_disk > patcher.image_.size() - entry.ib) continue;
    const auto trailer = std::span<const std::uint8_t>(patcher.image_)
                             .subspan(static_cast<std::size_t>(entry.ib + on_disk - layout.block_trailer_size),
                                      layout.block_trailer_size);
    // A differing inflated size marks a block stored compressed, whose bytes are not the plain
    // payload that patches edit.
    if (layout.four_k && read_u16(trailer, pff::trailer::kInflatedSize) != entry.cb) continue;
    patcher.blocks_.push_back(Block{entry.bid, entry.ib, entry.cb});
  }
  // `apply` takes the block index modulo the list size, so the list must not be empty.
  if (patcher.blocks_.empty()) return std::unexpected(path.string() + " has no patchable block");
  return patcher;
}

std::vector<std::uint8_t> BlockPatcher::apply(std::span<const std::uint8_t> patches) const {
  std::vector<std::uint8_t> image = image_;
  // Decoded payloads of the blocks patched so far, by their index in `blocks_`.
  std::map<std::size_t, std::vector<std::uint8_t>> decoded;
  std::size_t at = 0;
  // `at` never passes the end because `count` is clamped, so the subtraction cannot wrap; a tail
  // shorter than a header is ignored.
  while (patches.size() - at >= kPatchRecordHeader) {
    const std::size_t index = read_u16(patches, at) % blocks_.size();
    const Block& block = blocks_[index];
    const std::size_t offset = read_u16(patches, at + 2) % block.cb;
    const std::uint8_t op = patches[at + 4];
    at += kPatchRecordHeader;
    // The low seven bits hold the length minus one and the top bit selects XOR: 0x83 XORs 4 bytes,
    // 0x03 overwrites 4.
    const std::size_t count = std::min<std::size_t>((op & 0x7Fu) + 1u, patches.size() - at);
    const std::span<const std::uint8_t> bytes = patches.subspan(at, count);
    at += count;

    // Only the first record for a block decodes it; later ones build on the earlier edits.
    auto [slot, fresh] = decoded.try_emplace(index);
    std::vector<std::uint8_t>& payload = slot->second;
    if (fresh) {
      const auto stored = std::span<const std::uint8_t>(image).subspan(static_cast<std::size_t>(block.ib), block.cb);
      payload.assign(stored.begin(), stored.end());
      transcode(payload, block.bid, crypt_, true);
    }
    // An edit stops at the payload's end: 16 bytes at offset 90 of a 100-byte block change 10, yet
    // all 16 are consumed.
    const std::size_t span = std::min(bytes.size(), payload.size() - offset);
    for (std::size_t i = 0; i < span; ++i) {
      payload[offset + i] = (op & 0x80u) != 0 ? static_cast<std::uint8_t>(payload[offset + i] ^ bytes[i]) : bytes[i];
    }
  }

  const std::size_t trailer_size = layout_->block_trailer_size;
  for (auto& [index, payload] : decoded) {
    const Block& block = blocks_[index];
    transcode(payload, block.bid, crypt_, false);
    const auto stored = std::span<std::uint8_t>(image).subspan(static_cast<std::size_t>(block.ib), block.cb);
    std::copy(payload.begin(), payload.end(), stored.begin());
    const auto trailer = std::span<std::uint8_t>(image).subspan(
        static_cast<std::size_t>(block.ib + layout_->block_size_on_disk(block.cb) - trailer_size), trailer_size);
    // The checksum covers the encoded bytes as stored, so it has to follow the copy.
    write_u32(trailer, pff::trailer::kCrc, pff::pst_checksum(stored));
  }
  return image;
}

}  // namespace quillmere_fuzz
