// block_patcher.hpp - a real archive held in memory whose blocks a fuzz input rewrites, so
// that mutations land behind the block layer (in heaps, BTHs, property and table contexts)
// instead of being stopped by a trailer check.
//
// The input is a list of patch records, read until fewer than five bytes are left:
//
//   u16 block   which block, modulo the number of patchable blocks (in block-id order)
//   u16 offset  where in the block's decoded payload, modulo its length
//   u8  op      low 7 bits + 1: the byte count n; bit 7 set: XOR the bytes in, else overwrite
//   n bytes     the bytes (fewer when the input ends first); those past the payload's end drop
//
// A patched block is decoded by the file's crypt method, patched, encoded again and given a
// fresh CRC in its trailer, so the reader accepts it as the file's own. Patchable blocks are
// those stored uncompressed (a zlib block's stored length would change); the bytes of every
// other part of the file stay as they are.
//
//   auto patcher = quillmere_fuzz::BlockPatcher::load(sample_path);
//   const std::vector<std::uint8_t> image = patcher->apply(input);
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "pff/format.hpp"

namespace quillmere_fuzz {

/// The bytes of one patch record's header.
inline constexpr std::size_t kPatchRecordHeader = 5;

class BlockPatcher {
 public:
  /// Reads the archive at `path` and lists its patchable blocks.
  [[nodiscard]] static std::expected<BlockPatcher, std::string> load(const std::filesystem::path& path);

  /// The archive's bytes with the records of `patches` applied.
  [[nodiscard]] std::vector<std::uint8_t> apply(std::span<const std::uint8_t> patches) const;

  [[nodiscard]] std::size_t block_count() const noexcept { return blocks_.size(); }

 private:
  struct Block {
    pff::Bid bid = 0;
    std::uint64_t ib = 0;
    std::uint16_t cb = 0;
  };

  BlockPatcher() = default;

  std::vector<std::uint8_t> image_;
  std::vector<Block> blocks_;
  const pff::PageLayout* layout_ = &pff::kUnicodeLayout;
  pff::CryptMethod crypt_ = pff::CryptMethod::None;
};

}  // namespace quillmere_fuzz
