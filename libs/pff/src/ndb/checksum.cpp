// checksum.cpp - the PST CRC: folded on 512-bit registers where the processor can, else through
// libdeflate's CRC-32 (carry-less multiplication on 128 bits, about three times zlib's speed).
#include "pff/checksum.hpp"

#include "crc_fold.hpp"

namespace pff {

std::uint32_t pst_checksum_update(std::uint32_t running, std::span<const std::uint8_t> bytes) noexcept {
#if defined(PFF_AVX512_KERNELS)
  if (bytes.size() >= detail::kMinFoldSize && detail::have_avx512_kernels()) {
    return detail::crc_fold(running, bytes.data(), bytes.size(), detail::IgnorePieces{});
  }
#endif
  return detail::crc_plain(running, bytes.data(), bytes.size());
}

std::uint32_t pst_checksum(std::span<const std::uint8_t> bytes) noexcept {
  return pst_checksum_update(0, bytes);
}

}  // namespace pff
