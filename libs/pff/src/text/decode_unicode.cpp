// decode_unicode.cpp - the UTF-8 and UTF-16BE/LE decoders of the Encoding Standard.
#include <cstring>

#include "text/decoders.hpp"
#include "text/utf8_out.hpp"

namespace pff::text_detail {

// UTF-8: runs of ASCII are copied 16 bytes at a time; a valid multi-byte sequence is copied as it
// is; an invalid one becomes one U+FFFD per maximal subpart, as the standard's decoder does: a
// byte that cannot start a sequence is an error by itself, and a sequence cut short by a byte
// outside its allowed range is one error, after which that byte is read again.
std::size_t decode_utf8(Input in, char* out, bool& lossy) noexcept {
  const std::uint8_t* p = in.data();
  const std::size_t n = in.size();
  char* o = out;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t ascii = copy_ascii(p + i, n - i, o);
    i += ascii;
    o += ascii;
    while (i < n && p[i] >= 0x80) {
      const std::uint8_t lead = p[i];
      const std::size_t left = n - i;
      // Complete, valid sequences are copied at once; anything else takes the careful path.
      if (lead >= 0xC2 && lead <= 0xDF) {
        if (left >= 2 && (p[i + 1] & 0xC0) == 0x80) {
          o[0] = static_cast<char>(lead);
          o[1] = static_cast<char>(p[i + 1]);
          o += 2;
          i += 2;
          continue;
        }
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        if (left >= 3) {
          const std::uint8_t b1 = p[i + 1];
          const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
          const std::uint8_t high = lead == 0xED ? 0x9F : 0xBF;
          if (b1 >= low && b1 <= high && (p[i + 2] & 0xC0) == 0x80) {
            std::memcpy(o, p + i, 3);
            o += 3;
            i += 3;
            continue;
          }
        }
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        if (left >= 4) {
          const std::uint8_t b1 = p[i + 1];
          const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
          const std::uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
          if (b1 >= low && b1 <= high && (p[i + 2] & 0xC0) == 0x80 && (p[i + 3] & 0xC0) == 0x80) {
            std::memcpy(o, p + i, 4);
            o += 4;
            i += 4;
            continue;
          }
        }
      }
      std::size_t needed = 0;
      std::uint8_t lower = 0x80;
      std::uint8_t upper = 0xBF;
      if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0) lower = 0xA0;
        if (lead == 0xED) upper = 0x9F;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;
      } else {
        o = put_replacement(o);
        lossy = true;
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      bool complete = true;
      for (std::size_t seen = 0; seen < needed; ++seen) {
        if (j >= n) {  // end-of-queue inside a sequence: one error, nothing left to read
          o = put_replacement(o);
          lossy = true;
          return static_cast<std::size_t>(o - out);
        }
        const std::uint8_t byte = p[j];
        if (byte < lower || byte > upper) {
          complete = false;
          break;
        }
        lower = 0x80;
        upper = 0xBF;
        ++j;
      }
      if (!complete) {  // the byte at j is restored and read again
        o = put_replacement(o);
        lossy = true;
        i = j;
        continue;
      }
      std::memcpy(o, p + i, needed + 1);
      o += needed + 1;
      i = j;
    }
  }
  return static_cast<std::size_t>(o - out);
}

namespace {

/// Eight bytes as a little-endian word, whatever the host's byte order (compilers make this one
/// load on little-endian hosts).
inline std::uint64_t load_le64(const std::uint8_t* p) noexcept {
  std::uint64_t word = 0;
  for (unsigned k = 0; k < 8; ++k) word |= static_cast<std::uint64_t>(p[k]) << (8 * k);
  return word;
}

inline std::uint32_t code_unit(const std::uint8_t* p, bool big_endian) noexcept {
  return big_endian ? (static_cast<std::uint32_t>(p[0]) << 8) | p[1]
                    : (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

}  // namespace

// The shared UTF-16 decoder: code units in the chosen byte order; a leading surrogate followed by
// a trailing one forms one scalar value; a leading surrogate followed by anything else is an error
// and that unit is read again; a lone trailing surrogate is an error; at the end, a leftover byte
// or leading surrogate is one error. Runs of four ASCII units are packed eight bytes at a time.
std::size_t decode_utf16(Input in, char* out, bool& lossy, bool big_endian) noexcept {
  const std::uint8_t* p = in.data();
  const std::size_t n = in.size();
  const std::uint64_t non_ascii = big_endian ? 0x80FF80FF80FF80FFULL : 0xFF80FF80FF80FF80ULL;
  const unsigned shift = big_endian ? 8 : 0;
  char* o = out;
  std::size_t i = 0;
  while (n - i >= 2) {
    // Fast path: four ASCII code units at once.
    while (n - i >= 8) {
      const std::uint64_t word = load_le64(p + i);
      if ((word & non_ascii) != 0) break;
      o[0] = static_cast<char>((word >> shift) & 0xFF);
      o[1] = static_cast<char>((word >> (16 + shift)) & 0xFF);
      o[2] = static_cast<char>((word >> (32 + shift)) & 0xFF);
      o[3] = static_cast<char>((word >> (48 + shift)) & 0xFF);
      o += 4;
      i += 8;
    }
    if (n - i < 2) break;
    const std::uint32_t unit = code_unit(p + i, big_endian);
    i += 2;
    if (unit < 0xD800 || unit > 0xDFFF) {
      o = put_code_point(o, unit);
    } else if (unit <= 0xDBFF) {
      if (n - i < 2) {  // end-of-queue with a leading surrogate (and maybe a leftover byte)
        o = put_replacement(o);
        lossy = true;
        return static_cast<std::size_t>(o - out);
      }
      const std::uint32_t next = code_unit(p + i, big_endian);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        o = put_code_point(o, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
      } else {  // the next unit is restored and read again
        o = put_replacement(o);
        lossy = true;
      }
    } else {
      o = put_replacement(o);
      lossy = true;
    }
  }
  if (i < n) {  // end-of-queue with a leftover byte
    o = put_replacement(o);
    lossy = true;
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace pff::text_detail
