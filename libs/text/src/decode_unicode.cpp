// decode_unicode.cpp - the UTF-8 and UTF-16BE/LE decoders of the Encoding Standard.
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ascii_runs.hpp"
#include "decoders.hpp"
#include "utf8_out.hpp"

namespace text::detail {

namespace {

/// What follows a UTF-8 leading byte: how many continuation bytes (0 when the byte cannot start
/// a sequence) and the range of the first of them, which excludes overlong forms, surrogates
/// and values past U+10FFFF.
struct Utf8Sequence {
  std::uint8_t trailing;
  std::uint8_t lower;
  std::uint8_t upper;
};

constexpr Utf8Sequence utf8_sequence(std::uint8_t lead) noexcept {
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
  if (lead >= 0xE0 && lead <= 0xEF) {
    return {2, lead == 0xE0 ? std::uint8_t{0xA0} : std::uint8_t{0x80},
            lead == 0xED ? std::uint8_t{0x9F} : std::uint8_t{0xBF}};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return {3, lead == 0xF0 ? std::uint8_t{0x90} : std::uint8_t{0x80},
            lead == 0xF4 ? std::uint8_t{0x8F} : std::uint8_t{0xBF}};
  }
  return {0, 0, 0};
}

constexpr bool is_continuation(std::uint8_t byte) noexcept { return (byte & 0xC0) == 0x80; }

/// Copies the `Length` bytes at `s` when they are one complete, valid sequence: the first
/// continuation byte within [lower, upper], the others any continuation byte.
template <std::size_t Length>
inline bool copy_whole(const std::uint8_t* s, std::size_t left, std::uint8_t lower, std::uint8_t upper,
                       Output& o) noexcept {
  if (left < Length || !in_range(s[1], lower, upper)) return false;
  for (std::size_t k = 2; k < Length; ++k) {
    if (!is_continuation(s[k])) return false;
  }
  std::memcpy(o.at, s, Length);
  o.at += Length;
  return true;
}

}  // namespace

// UTF-8: runs of ASCII are copied 16 bytes at a time; a valid multi-byte sequence is copied as it
// is; an invalid one becomes one U+FFFD per maximal subpart, as the standard's decoder does: a
// byte that cannot start a sequence is an error by itself, and a sequence cut short by a byte
// outside its allowed range is one error, after which that byte is read again.
std::size_t decode_utf8(Input in, char* out, bool& lossy) noexcept {
  return decode_ascii_runs(in, out, lossy,
                           [](const std::uint8_t* p, std::size_t i, std::size_t n, Output& o) noexcept -> std::size_t {
                             const std::uint8_t lead = p[i];
                             // Complete, valid sequences are copied at once, each length by a copy of a size the
                             // compiler knows; anything else takes the careful path.
                             const std::uint8_t* s = p + i;
                             const std::size_t left = n - i;
                             if (lead >= 0xC2 && lead <= 0xDF) {
                               if (copy_whole<2>(s, left, 0x80, 0xBF, o)) return i + 2;
                             } else if (lead >= 0xE0 && lead <= 0xEF) {
                               const Utf8Sequence sequence = utf8_sequence(lead);
                               if (copy_whole<3>(s, left, sequence.lower, sequence.upper, o)) return i + 3;
                             } else if (lead >= 0xF0 && lead <= 0xF4) {
                               const Utf8Sequence sequence = utf8_sequence(lead);
                               if (copy_whole<4>(s, left, sequence.lower, sequence.upper, o)) return i + 4;
                             }
                             const Utf8Sequence sequence = utf8_sequence(lead);
                             if (sequence.trailing == 0) return reject_byte(o, i);
                             std::uint8_t lower = sequence.lower;
                             std::uint8_t upper = sequence.upper;
                             std::size_t j = i + 1;
                             for (std::size_t seen = 0; seen < sequence.trailing; ++seen) {
                               if (j >= n) return cut_short(o, n);  // end-of-queue inside a sequence
                               // A byte outside the allowed range ends the sequence as one error, and is read again.
                               if (!in_range(p[j], lower, upper)) {
                                 o.replacement();
                                 return j;
                               }
                               lower = 0x80;
                               upper = 0xBF;
                               ++j;
                             }
                             std::memcpy(o.at, p + i, j - i);
                             o.at += j - i;
                             return j;
                           });
}

namespace {

/// Eight bytes as a little-endian word, whatever the host's byte order: one load (and, on a
/// big-endian host, one byte swap), where a loop of byte loads would stay a loop.
inline std::uint64_t load_le64(const std::uint8_t* p) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

/// The eight bytes of `word` to `out`, lowest first: one store on a little-endian host.
inline void store_le64(char* out, std::uint64_t word) noexcept {
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  std::memcpy(out, &word, sizeof word);
}

/// Four code units below 0x80, each in the low byte of its 16 bits, as four bytes in the low
/// half of the result (first unit lowest).
inline std::uint64_t pack_ascii_units(std::uint64_t units) noexcept {
  const std::uint64_t pairs = (units | (units >> 8)) & 0x0000FFFF0000FFFFULL;
  return (pairs | (pairs >> 16)) & 0xFFFFFFFFULL;
}

inline std::uint32_t code_unit(const std::uint8_t* p, bool big_endian) noexcept {
  return big_endian ? (static_cast<std::uint32_t>(p[0]) << 8) | p[1] : (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

}  // namespace

// The shared UTF-16 decoder: code units in the chosen byte order; a leading surrogate followed by
// a trailing one forms one scalar value; a leading surrogate followed by anything else is an error
// and that unit is read again; a lone trailing surrogate is an error; at the end, a leftover byte
// or leading surrogate is one error. Runs of ASCII units are narrowed many at a time: sixteen
// little-endian ones through 16-byte registers where the processor has them, then eight, then four.
std::size_t decode_utf16(Input in, char* out, bool& lossy, bool big_endian) noexcept {
  const std::uint8_t* p = in.data();
  const std::size_t n = in.size();
  const std::uint64_t non_ascii = big_endian ? 0x80FF80FF80FF80FFULL : 0xFF80FF80FF80FF80ULL;
  const unsigned shift = big_endian ? 8 : 0;
  Output o{out, lossy};
  std::size_t i = 0;
  while (n - i >= 2) {
#if defined(__SSE2__)
    // Fastest path, for the byte order of stored text: sixteen ASCII code units at once, narrowed
    // by a saturating pack, which is exact below 0x80.
    if (!big_endian) {
      const __m128i non_ascii_bits = _mm_set1_epi16(static_cast<short>(0xFF80));
      const __m128i zero = _mm_setzero_si128();
      while (n - i >= 32) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
        const __m128i outside = _mm_and_si128(_mm_or_si128(first, second), non_ascii_bits);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, zero)) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o.at), _mm_packus_epi16(first, second));
        o.at += 16;
        i += 32;
      }
    }
#endif
    // Fast path: eight ASCII code units at once, packed into one eight-byte store.
    while (n - i >= 16) {
      const std::uint64_t low = load_le64(p + i);
      const std::uint64_t high = load_le64(p + i + 8);
      if (((low | high) & non_ascii) != 0) break;
      const std::uint64_t packed = pack_ascii_units(low >> shift) | (pack_ascii_units(high >> shift) << 32);
      store_le64(o.at, packed);
      o.at += 8;
      i += 16;
    }
    // Then four at a time.
    while (n - i >= 8) {
      const std::uint64_t word = load_le64(p + i);
      if ((word & non_ascii) != 0) break;
      o.at[0] = static_cast<char>((word >> shift) & 0xFF);
      o.at[1] = static_cast<char>((word >> (16 + shift)) & 0xFF);
      o.at[2] = static_cast<char>((word >> (32 + shift)) & 0xFF);
      o.at[3] = static_cast<char>((word >> (48 + shift)) & 0xFF);
      o.at += 4;
      i += 8;
    }
    if (n - i < 2) break;
    const std::uint32_t unit = code_unit(p + i, big_endian);
    i += 2;
    if (unit < 0xD800 || unit > 0xDFFF) {
      o.code_point(unit);
    } else if (unit <= 0xDBFF) {
      if (n - i < 2) {  // end-of-queue with a leading surrogate (and maybe a leftover byte)
        o.replacement();
        return static_cast<std::size_t>(o.at - out);
      }
      const std::uint32_t next = code_unit(p + i, big_endian);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        o.code_point(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
      } else {  // the next unit is restored and read again
        o.replacement();
      }
    } else {
      o.replacement();
    }
  }
  if (i < n) {  // end-of-queue with a leftover byte
    o.replacement();
  }
  return static_cast<std::size_t>(o.at - out);
}

}  // namespace text::detail
