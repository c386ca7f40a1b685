// sip_hash_test.cpp - the SipHash family against values from independent implementations.
#include "cache/sip_hash.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> counting_bytes(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// The key 00 01 … 0f of the published SipHash-2-4 test vectors, read little-endian.
constexpr std::uint64_t kVectorK0 = 0x0706050403020100ULL;
constexpr std::uint64_t kVectorK1 = 0x0f0e0d0c0b0a0908ULL;

TEST(SipHash, TwoFourMatchesThePublishedVectors) {
  // The worked example of the SipHash paper (message 00 … 0e) and the first reference vector
  // (empty message): they pin the key schedule, the block order and the length byte.
  EXPECT_EQ(service::sip_hash({2, 4}, kVectorK0, kVectorK1, counting_bytes(15)), 0xa129ca6149be45e5ULL);
  EXPECT_EQ(service::sip_hash({2, 4}, kVectorK0, kVectorK1, counting_bytes(0)), 0x726fdb47dd0e0e31ULL);
}

TEST(SipHash, OneThreeMatchesPythonsBytesHash) {
  // CPython 3.11 hashes bytes with SipHash-1-3; with PYTHONHASHSEED=0 its key is all zeros:
  //   PYTHONHASHSEED=0 python3 -c 'print(hex(hash(bytes(range(n))) & (2**64-1)))'
  const std::pair<std::size_t, std::uint64_t> cases[] = {
      {1, 0x68a914128e01e473ULL},  {7, 0x2f098ab0c751325aULL},  {8, 0xead411e67ebe2eeaULL},
      {9, 0x75927f9d95124362ULL},  {15, 0xf30eb725bb91c9eaULL}, {16, 0x8972188433a5c5b7ULL},
      {28, 0x8cd57fe8130d0ac7ULL}, {63, 0x385d3e39e5f37359ULL},
  };
  for (const auto& [length, expected] : cases) {
    SCOPED_TRACE(length);
    EXPECT_EQ(service::sip_hash_1_3(0, 0, counting_bytes(length)), expected);
  }
}

}  // namespace
