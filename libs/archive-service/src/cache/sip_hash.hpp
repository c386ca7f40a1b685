// sip_hash.hpp - the keyed SipHash family of 64-bit hashes, for the random parts of session ids.
//
// SipHash-c-d runs c compression rounds per 8-byte block and d finalisation rounds. Session ids
// use SipHash-1-3; the rounds are a parameter so that the one implementation can be checked
// against published values of any member of the family.
//
//   const std::uint64_t h = service::sip_hash_1_3(k0, k1, bytes);
#pragma once

#include <cstdint>
#include <span>

namespace service {

struct SipRounds {
  int compression = 1;   // rounds per 8-byte block of the message
  int finalisation = 3;  // rounds after the last block
};

/// The SipHash of `message` under the 128-bit key (k0, k1), k0 being the key's first eight
/// bytes read little-endian, with the given numbers of rounds.
[[nodiscard]] std::uint64_t sip_hash(SipRounds rounds, std::uint64_t k0, std::uint64_t k1,
                                     std::span<const std::uint8_t> message) noexcept;

/// SipHash-1-3.
[[nodiscard]] inline std::uint64_t sip_hash_1_3(std::uint64_t k0, std::uint64_t k1,
                                                std::span<const std::uint8_t> message) noexcept {
  return sip_hash(SipRounds{1, 3}, k0, k1, message);
}

}  // namespace service
