// utf8_out.hpp - writing UTF-8 into a buffer the caller sized, and the ASCII fast path.
//
// Decoders write through a raw pointer into a buffer of at least `max_decoded_size(n)` bytes
// (see decoders.hpp); every decoder of this library writes at most three bytes per input byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace text::detail {

/// Appends the UTF-8 form of a scalar value.
inline char* put_code_point(char* out, std::uint32_t cp) noexcept {
  if (cp < 0x80) {
    *out = static_cast<char>(cp);
    return out + 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return out + 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return out + 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return out + 4;
}

/// Appends U+FFFD (EF BF BD).
inline char* put_replacement(char* out) noexcept {
  out[0] = static_cast<char>(0xEF);
  out[1] = static_cast<char>(0xBF);
  out[2] = static_cast<char>(0xBD);
  return out + 3;
}

/// Where a decoder writes, and whether it had to replace malformed input by U+FFFD.
struct Output {
  char* at;
  bool& lossy;

  void code_point(std::uint32_t cp) noexcept { at = put_code_point(at, cp); }
  void replacement() noexcept {
    at = put_replacement(at);
    lossy = true;
  }
};

inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

/// Copies the longest prefix of ASCII bytes (below 0x80) of in[0, n) to out and returns its
/// length. Tests 16 bytes at a time; unaligned loads go through memcpy.
inline std::size_t copy_ascii(const std::uint8_t* in, std::size_t n, char* out) noexcept {
  std::size_t i = 0;
  while (n - i >= 16) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, in + i, 8);
    std::memcpy(&b, in + i + 8, 8);
    if (((a | b) & kHighBits) != 0) break;
    std::memcpy(out + i, in + i, 16);
    i += 16;
  }
  while (i < n && in[i] < 0x80) {
    out[i] = static_cast<char>(in[i]);
    ++i;
  }
  return i;
}

}  // namespace text::detail
