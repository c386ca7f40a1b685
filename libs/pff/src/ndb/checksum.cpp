// checksum.cpp - the PST CRC through libdeflate's CRC-32 (carry-less multiplication where the
// processor has it, about three times zlib's speed on 8 KiB blocks).
//
// libdeflate, like zlib, computes ~crc32_raw(~init, data); the format's CRC is crc32_raw(0, data)
// with no final inversion, so we hand it the inverted running value and invert its answer.
#include "pff/checksum.hpp"

#include <libdeflate.h>

namespace pff {

std::uint32_t pst_checksum_update(std::uint32_t running, std::span<const std::uint8_t> bytes) noexcept {
  if (bytes.empty()) return running;
  return ~libdeflate_crc32(~running, bytes.data(), bytes.size());
}

std::uint32_t pst_checksum(std::span<const std::uint8_t> bytes) noexcept {
  return pst_checksum_update(0, bytes);
}

}  // namespace pff
