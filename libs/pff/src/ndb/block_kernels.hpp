// block_kernels.hpp - the kernels block reading chooses between at run time, each runnable by
// name, so that tests check both on any machine that has them (the public functions run only
// the one the processor picks).
//
// `Portable` decodes the permutation a word at a time and takes the CRC through libdeflate;
// `Shuffle` decodes 32 bytes at a time with AVX2 byte shuffles and takes the same CRC;
// `Vector` decodes 64 bytes at a time with AVX-512 byte permutes and folds the CRC on 512-bit
// registers. The fold needs 64 bytes: shorter inputs take the portable CRC in every kernel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>

#define PFF_SHUFFLE_KERNEL 1
#define PFF_SHUFFLE_TARGET gnu::target("avx2")
#endif

namespace pff::detail {

enum class BlockKernel { Portable, Shuffle, Vector };

#if defined(PFF_SHUFFLE_KERNEL)
inline bool have_shuffle_kernel() noexcept { return __builtin_cpu_supports("avx2"); }
#endif

/// "portable", "shuffle" or "vector".
[[nodiscard]] std::string_view kernel_name(BlockKernel kernel) noexcept;

/// Whether this build and processor can run `kernel` (the portable one always).
[[nodiscard]] bool have_kernel(BlockKernel kernel) noexcept;

/// Decodes permutation-encoded `in` into `out` (at least as long; may be `in`) with `kernel`;
/// false, touching nothing, when it cannot run here.
[[nodiscard]] bool permute_decode_with(BlockKernel kernel, std::span<const std::uint8_t> in,
                                       std::span<std::uint8_t> out) noexcept;

/// Decodes as `permute_decode_with` and returns the checksum of `in`, in one pass where the
/// kernel can; nullopt when it cannot run here.
[[nodiscard]] std::optional<std::uint32_t> permute_decode_checked_with(BlockKernel kernel,
                                                                       std::span<const std::uint8_t> in,
                                                                       std::span<std::uint8_t> out) noexcept;

/// The checksum of `bytes` continued from `running`, with `kernel`; nullopt when it cannot run.
[[nodiscard]] std::optional<std::uint32_t> checksum_with(BlockKernel kernel, std::uint32_t running,
                                                         std::span<const std::uint8_t> bytes) noexcept;

}  // namespace pff::detail
