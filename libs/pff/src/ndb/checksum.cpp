// checksum.cpp - the PST CRC through zlib's CRC-32.
//
// zlib computes ~crc32_raw(~init, data); the format's CRC is crc32_raw(0, data) with no final
// inversion, so we hand zlib the inverted running value and invert its answer.
#include "pff/checksum.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace pff {

std::uint32_t pst_checksum_update(std::uint32_t running, std::span<const std::uint8_t> bytes) noexcept {
  uLong crc = static_cast<uLong>(~running & 0xFFFFFFFFu);
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
    crc = crc32(crc, data, chunk);
    data += chunk;
    left -= chunk;
  }
  return static_cast<std::uint32_t>(~crc & 0xFFFFFFFFu);
}

std::uint32_t pst_checksum(std::span<const std::uint8_t> bytes) noexcept {
  return pst_checksum_update(0, bytes);
}

}  // namespace pff
