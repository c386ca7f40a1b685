// block_encoding_test.cpp - the fast paths of the block checks against plain references: the
// permutation decoded many bytes at a time (whole words, vector registers, and the tails of
// both), the CRC folded on vector registers or through libdeflate, and both in one pass, over
// every length up to several vector widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "pff/block_encoding.hpp"
#include "pff/checksum.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pseudo_random(std::size_t size, std::uint32_t state) {
  Bytes bytes(size);
  for (auto& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

/// The format's CRC one bit at a time: reflected polynomial 0xEDB88320, start 0, no inversion.
std::uint32_t bitwise_crc(std::uint32_t crc, const Bytes& bytes) {
  for (const std::uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
  }
  return crc;
}

TEST(BlockEncoding, PermuteDecodeUndoesEncodeAtEveryLengthAndOffset) {
  const Bytes all = pseudo_random(300, 7);
  for (std::size_t offset = 0; offset < 4; ++offset) {
    for (std::size_t length = 0; offset + length <= 260; ++length) {
      const Bytes plain(all.begin() + static_cast<std::ptrdiff_t>(offset),
                        all.begin() + static_cast<std::ptrdiff_t>(offset + length));
      Bytes encoded = plain;
      pff::permute_encode(encoded);

      Bytes copied(length + 3, 0xAA);  // bytes past the input stay untouched
      pff::permute_decode_into(encoded, copied);
      EXPECT_EQ(Bytes(copied.begin(), copied.begin() + static_cast<std::ptrdiff_t>(length)), plain)
          << "offset " << offset << ", length " << length;
      EXPECT_EQ(Bytes(copied.end() - 3, copied.end()), Bytes(3, 0xAA)) << "length " << length;

      pff::permute_decode(encoded);
      EXPECT_EQ(encoded, plain) << "in place, offset " << offset << ", length " << length;
    }
  }
}

TEST(BlockEncoding, PermuteDecodeMapsEveryByteValue) {
  Bytes values(256);
  std::iota(values.begin(), values.end(), std::uint8_t{0});
  Bytes encoded = values;
  pff::permute_encode(encoded);
  pff::permute_decode(encoded);
  EXPECT_EQ(encoded, values);
}

TEST(BlockEncoding, CheckedDecodeGivesTheStoredBytesChecksum) {
  const Bytes all = pseudo_random(700, 5);
  for (std::size_t length = 0; length <= all.size(); ++length) {
    const Bytes plain(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    Bytes encoded = plain;
    pff::permute_encode(encoded);
    Bytes decoded(length, 0xAA);
    EXPECT_EQ(pff::permute_decode_checked(encoded, decoded), bitwise_crc(0, encoded)) << "length " << length;
    EXPECT_EQ(decoded, plain) << "length " << length;
  }
}

TEST(Checksum, MatchesTheBitwiseCrcAndChainsAtEveryLength) {
  const Bytes all = pseudo_random(1100, 11);
  for (std::size_t length = 0; length <= all.size(); length += (length < 300 ? 1 : 97)) {
    const Bytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    const std::uint32_t expected = bitwise_crc(0, part);
    EXPECT_EQ(pff::pst_checksum(part), expected) << "length " << length;
    const std::size_t split = length / 3;
    const std::uint32_t first = pff::pst_checksum(std::span(part).first(split));
    EXPECT_EQ(pff::pst_checksum_update(first, std::span(part).subspan(split)), expected) << "length " << length;
  }
  EXPECT_EQ(pff::pst_checksum({}), 0u);
  EXPECT_EQ(pff::pst_checksum_update(0x12345678u, {}), 0x12345678u);
}

}  // namespace
