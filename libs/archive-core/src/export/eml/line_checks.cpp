// line_checks.cpp - line-length and line-end tests.
#include "export/eml/line_checks.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace archive::eml_detail {

bool lines_shorter_than(std::span<const std::uint8_t> bytes, std::size_t limit) noexcept {
  if (limit == 0) return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == '\n'; });
  const std::uint8_t* at = bytes.data();
  const std::uint8_t* const end = at + bytes.size();
  while (static_cast<std::size_t>(end - at) >= limit) {
    // memchr finds the next line feed far faster than a byte-by-byte count.
    const void* line_feed = std::memchr(at, '\n', limit);
    if (line_feed == nullptr) return false;
    at = static_cast<const std::uint8_t*>(line_feed) + 1;
  }
  return true;
}

bool is_seven_bit_text(std::span<const std::uint8_t> bytes) noexcept {
  constexpr std::uint64_t kLow = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t at = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: a zero byte compares to all ones, so either fault sets a top bit.
  const __m128i zero = _mm_setzero_si128();
  for (; bytes.size() - at >= 16; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    if (_mm_movemask_epi8(_mm_or_si128(chunk, _mm_cmpeq_epi8(chunk, zero))) != 0) return false;
  }
#endif
  // Eight bytes at a time: none may have its top bit set, and none may be zero.
  for (; bytes.size() - at >= 8; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    if ((word & kHigh) != 0 || ((word - kLow) & ~word & kHigh) != 0) return false;
  }
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(),
                     [](std::uint8_t byte) { return byte >= 0x01 && byte <= 0x7F; });
}

}  // namespace archive::eml_detail
