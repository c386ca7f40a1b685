// checksum.cpp - the PST CRC: folded on 512-bit registers where the processor can, else through
// libdeflate's CRC-32 (carry-less multiplication on 128 bits, about three times zlib's speed).
#include "pff/checksum.hpp"

#include "block_kernels.hpp"
#include "crc_fold.hpp"

namespace pff {

std::optional<std::uint32_t> detail::checksum_with(BlockKernel kernel, std::uint32_t running,
                                                   std::span<const std::uint8_t> bytes) noexcept {
  if (!have_kernel(kernel)) return std::nullopt;
#if defined(PFF_AVX512_KERNELS)
  if (kernel == BlockKernel::Vector && bytes.size() >= 64) {
    return crc_fold(running, bytes.data(), bytes.size(), IgnorePieces{});
  }
#endif
  return crc_plain(running, bytes.data(), bytes.size());
}

std::uint32_t pst_checksum_update(std::uint32_t running, std::span<const std::uint8_t> bytes) noexcept {
  // Folding pays off over a few steps only: shorter inputs take the plain CRC.
  const bool fold = bytes.size() >= detail::kMinFoldSize && detail::have_kernel(detail::BlockKernel::Vector);
  return *detail::checksum_with(fold ? detail::BlockKernel::Vector : detail::BlockKernel::Portable, running, bytes);
}

std::uint32_t pst_checksum(std::span<const std::uint8_t> bytes) noexcept { return pst_checksum_update(0, bytes); }

}  // namespace pff
