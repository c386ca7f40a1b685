// crc_fold.hpp - the PST CRC, plain (libdeflate) and folded 64 bytes at a time with carry-less
// multiplication on 512-bit registers (VPCLMULQDQ), shared by the checksum and by the decode
// that computes the checksum of the stored bytes in the same pass.
//
// Folding keeps 64 bytes of state whose CRC equals the CRC of everything folded so far: each
// step multiplies the state's 64-bit halves by x^(512+31) and x^(512-33) modulo the polynomial
// (in the reflected bit order) and adds the next 64 bytes. The state and the tail are finished
// by the plain CRC.
#pragma once

#include <libdeflate.h>

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pff::detail {

/// The format's CRC (start `running`, no final inversion) through libdeflate, which inverts on
/// the way in and out.
inline std::uint32_t crc_plain(std::uint32_t running, const std::uint8_t* bytes, std::size_t size) noexcept {
  if (size == 0) return running;
  return ~libdeflate_crc32(~running, bytes, size);
}

/// Shorter inputs go to the plain CRC: folding pays off over a few steps only.
inline constexpr std::size_t kMinFoldSize = 256;

#if defined(__x86_64__)
// The vector kernels of block reading (this fold and the permutation decode) are compiled for
// AVX-512 with byte permutes and carry-less multiplication, and run where the processor has all
// of them (every processor with the last has the others).
#define PFF_AVX512_KERNELS 1
#define PFF_AVX512_TARGET gnu::target("avx512f,avx512bw,avx512vbmi,vpclmulqdq")

inline bool have_avx512_kernels() noexcept {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("vpclmulqdq");
}

/// What `crc_fold` hands each 64-byte piece to when only the checksum is wanted.
struct IgnorePieces {
  [[PFF_AVX512_TARGET]] void operator()(__m512i, std::size_t) const noexcept {}
};

/// The first 64 bytes with the running value added to their first four.
[[PFF_AVX512_TARGET]] inline __m512i crc_fold_start(std::uint32_t running, __m512i first) noexcept {
  return _mm512_xor_si512(first, _mm512_maskz_set1_epi32(__mmask16{1}, static_cast<int>(running)));
}

/// One folding distance: the multipliers x^(d+31) and x^(d-33) mod G for the halves of higher
/// and lower degree of each 128-bit lane.
template <long long kHigher, long long kLower>
[[PFF_AVX512_TARGET]] inline __m512i crc_fold_by(__m512i state, __m512i next) noexcept {
  const __m512i multipliers = _mm512_set_epi64(kLower, kHigher, kLower, kHigher, kLower, kHigher, kLower, kHigher);
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(state, multipliers, 0x00),
                                   _mm512_clmulepi64_epi128(state, multipliers, 0x11), next, 0x96);
}

/// Moves a state 64 bytes on and adds the next 64 bytes.
[[PFF_AVX512_TARGET]] inline __m512i crc_fold_step(__m512i state, __m512i next) noexcept {
  return crc_fold_by<0x8f352d95, 0x1d9513d7>(state, next);  // x^543, x^479
}

/// Moves a state 128 bytes on: two states over alternate 64-byte pieces keep two chains of
/// multiplications in flight instead of one.
[[PFF_AVX512_TARGET]] inline __m512i crc_fold_pair_step(__m512i state, __m512i next) noexcept {
  return crc_fold_by<0x33fff533, 0x910eeec1>(state, next);  // x^1055, x^991
}

/// The CRC of the state followed by the `size` bytes not folded.
[[PFF_AVX512_TARGET]] inline std::uint32_t crc_fold_finish(__m512i state, const std::uint8_t* rest,
                                                           std::size_t size) noexcept {
  alignas(64) std::uint8_t folded[64];
  _mm512_store_si512(folded, state);
  return crc_plain(crc_plain(0, folded, sizeof folded), rest, size);
}

/// The CRC of `size` >= 64 bytes, folded. `each` is called with every 64-byte piece and its
/// offset as it is loaded, so a caller can use the same loads for its own work.
template <typename Each>
[[PFF_AVX512_TARGET]] inline __m512i crc_fold_load(const std::uint8_t* bytes, std::size_t at,
                                                   const Each& each) noexcept {
  const __m512i piece = _mm512_loadu_si512(bytes + at);
  each(piece, at);
  return piece;
}

template <typename Each>
[[PFF_AVX512_TARGET]] inline std::uint32_t crc_fold(std::uint32_t running, const std::uint8_t* bytes, std::size_t size,
                                                    const Each& each) noexcept {
  __m512i state = crc_fold_start(running, crc_fold_load(bytes, 0, each));
  std::size_t i = 64;
  if (size >= 256) {
    __m512i second = crc_fold_load(bytes, 64, each);
    for (i = 128; i + 128 <= size; i += 128) {
      state = crc_fold_pair_step(state, crc_fold_load(bytes, i, each));
      second = crc_fold_pair_step(second, crc_fold_load(bytes, i + 64, each));
    }
    state = crc_fold_step(state, second);
  }
  for (; i + 64 <= size; i += 64) state = crc_fold_step(state, crc_fold_load(bytes, i, each));
  return crc_fold_finish(state, bytes + i, size - i);
}
#endif

}  // namespace pff::detail
