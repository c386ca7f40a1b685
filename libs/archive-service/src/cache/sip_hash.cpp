// sip_hash.cpp - the SipHash state, its round function and the little-endian block reads.
#include "cache/sip_hash.hpp"

#include <bit>

namespace service {
namespace {

struct SipState {
  std::uint64_t v0;
  std::uint64_t v1;
  std::uint64_t v2;
  std::uint64_t v3;

  void round() noexcept {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void rounds(int count) noexcept {
    for (int i = 0; i < count; ++i) round();
  }

  void absorb(std::uint64_t block, int compression) noexcept {
    v3 ^= block;
    rounds(compression);
    v0 ^= block;
  }
};

/// Up to eight bytes as a little-endian number.
std::uint64_t read_le(std::span<const std::uint8_t> bytes) noexcept {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i > 0; --i) value = (value << 8U) | bytes[i - 1];
  return value;
}

}  // namespace

std::uint64_t sip_hash(SipRounds rounds, std::uint64_t k0, std::uint64_t k1,
                       std::span<const std::uint8_t> message) noexcept {
  SipState state{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
                 k1 ^ 0x7465646279746573ULL};
  const std::size_t whole = message.size() - message.size() % 8;
  for (std::size_t offset = 0; offset < whole; offset += 8) {
    state.absorb(read_le(message.subspan(offset, 8)), rounds.compression);
  }
  // The last block holds the remaining bytes and, in its top byte, the message length mod 256.
  const std::uint64_t last = read_le(message.subspan(whole)) | (static_cast<std::uint64_t>(message.size()) << 56U);
  state.absorb(last, rounds.compression);
  state.v2 ^= 0xffU;
  state.rounds(rounds.finalisation);
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace service
