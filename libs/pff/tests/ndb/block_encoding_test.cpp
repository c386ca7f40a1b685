// block_encoding_test.cpp - the fast paths of the block checks against plain references: the
// permutation decoded many bytes at a time (whole words, vector registers, and the tails of
// both), the CRC folded on vector registers or through libdeflate, and both in one pass, over
// every length up to several vector widths. The public functions run the kernel the processor
// picks; the BlockKernels tests run each kernel by name, so the narrower ones are tested on
// machines that would pick a wider one.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "ndb/block_kernels.hpp"
#include "pff/block_encoding.hpp"
#include "pff/checksum.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using pff::detail::BlockKernel;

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

// --- Each kernel by name ----------------------------------------------------------------

/// The decoding table, as the inverse of what the encoder does to each byte value.
std::array<std::uint8_t, 256> decode_table() {
  Bytes values(256);
  std::iota(values.begin(), values.end(), std::uint8_t{0});
  Bytes encoded = values;
  pff::permute_encode(encoded);
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < 256; ++i) table[encoded[i]] = static_cast<std::uint8_t>(i);
  return table;
}

/// Every length 0..600 (the tails of several vector widths and of the 256-byte fold threshold)
/// and a few block sizes, one not a multiple of any width.
std::vector<std::size_t> lengths() {
  std::vector<std::size_t> out(601);
  std::iota(out.begin(), out.end(), std::size_t{0});
  for (const std::size_t large : {std::size_t{8176}, std::size_t{65535}, std::size_t{1} << 20}) out.push_back(large);
  return out;
}

/// What one kernel gives for one input: the decoded bytes, the one-pass checksum, the checksum.
struct KernelOutput {
  Bytes decoded;
  std::uint32_t checked_crc = 0;
  std::uint32_t crc = 0;
};

KernelOutput run(BlockKernel kernel, const Bytes& in, std::uint32_t running) {
  KernelOutput out{Bytes(in.size()), 0, 0};
  EXPECT_TRUE(pff::detail::permute_decode_with(kernel, in, out.decoded));
  Bytes in_place = in;
  EXPECT_TRUE(pff::detail::permute_decode_with(kernel, in_place, in_place));
  EXPECT_EQ(in_place, out.decoded) << "decoding in place decodes alike";
  Bytes checked(in.size());
  out.checked_crc = pff::detail::permute_decode_checked_with(kernel, in, checked).value();
  EXPECT_EQ(checked, out.decoded) << "the one-pass decode decodes alike";
  out.crc = pff::detail::checksum_with(kernel, running, in).value();
  return out;
}

/// Runs `kernel` over every length against the references, and against the portable kernel.
void check_kernel(BlockKernel kernel) {
  const auto table = decode_table();
  const Bytes all = pseudo_random(std::size_t{1} << 20, 3);
  for (const std::size_t length : lengths()) {
    SCOPED_TRACE(testing::Message() << pff::detail::kernel_name(kernel) << " kernel, length " << length);
    const Bytes in(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    Bytes expected(length);
    for (std::size_t i = 0; i < length; ++i) expected[i] = table[in[i]];
    const std::uint32_t running = static_cast<std::uint32_t>(length) * 0x9E3779B9u;

    const KernelOutput got = run(kernel, in, running);
    EXPECT_EQ(got.decoded, expected);
    EXPECT_EQ(got.checked_crc, bitwise_crc(0, in));
    EXPECT_EQ(got.crc, bitwise_crc(running, in)) << "continued from a running value";

    const KernelOutput portable = run(BlockKernel::Portable, in, running);
    EXPECT_EQ(got.decoded, portable.decoded);
    EXPECT_EQ(got.checked_crc, portable.checked_crc);
    EXPECT_EQ(got.crc, portable.crc);
    if (testing::Test::HasFailure()) return;  // one length's report is enough
  }
}

TEST(BlockKernels, PortableKernelsMatchTheByteReferences) {
  ASSERT_TRUE(pff::detail::have_kernel(BlockKernel::Portable));
  check_kernel(BlockKernel::Portable);
}

TEST(BlockKernels, ShuffleKernelsMatchTheReferencesAndThePortableOnes) {
  if (!pff::detail::have_kernel(BlockKernel::Shuffle)) {
    GTEST_SKIP() << "this processor (or build) lacks AVX2; the shuffle kernels are not tested here";
  }
  check_kernel(BlockKernel::Shuffle);
}

TEST(BlockKernels, VectorKernelsMatchTheReferencesAndThePortableOnes) {
  if (!pff::detail::have_kernel(BlockKernel::Vector)) {
    GTEST_SKIP() << "this processor (or build) lacks AVX-512 with byte permutes and VPCLMULQDQ; "
                    "the vector kernels are not tested here";
  }
  check_kernel(BlockKernel::Vector);
}

TEST(BlockKernels, AKernelTheProcessorLacksRunsNothing) {
  bool lacks_one = false;
  for (const BlockKernel kernel : {BlockKernel::Shuffle, BlockKernel::Vector}) {
    if (pff::detail::have_kernel(kernel)) continue;
    lacks_one = true;
    SCOPED_TRACE(pff::detail::kernel_name(kernel));
    const Bytes in = pseudo_random(300, 9);
    Bytes out(in.size(), 0xAA);
    EXPECT_FALSE(pff::detail::permute_decode_with(kernel, in, out));
    EXPECT_EQ(out, Bytes(in.size(), 0xAA));
    EXPECT_EQ(pff::detail::permute_decode_checked_with(kernel, in, out), std::nullopt);
    EXPECT_EQ(pff::detail::checksum_with(kernel, 0, in), std::nullopt);
  }
  if (!lacks_one) GTEST_SKIP() << "this processor has every kernel";
}

}  // namespace
