// decode_single_byte.cpp - the single-byte decoder of the Encoding Standard.
#include <bit>
#include <cstring>

#include "decoders.hpp"
#include "utf8_out.hpp"

namespace text::detail {

// ASCII bytes are themselves; every other byte is looked up in the 128-entry table of its UTF-8
// form (U+FFFD and the unmapped flag where the index has no code point) and costs one four-byte
// store. Runs of ASCII go through the 16-byte fast path.
std::size_t decode_single_byte(Input in, const SingleByteEntry (&table)[128], char* out, bool& lossy) noexcept {
  const std::uint8_t* p = in.data();
  const std::size_t n = in.size();
  char* o = out;
  std::size_t i = 0;
  std::uint32_t flags = 0;
  // One byte, without a branch: the table entry or, for ASCII, an entry made on the spot, picked
  // by a conditional move; then one four-byte store and a step by the entry's length. The entry
  // is handled as a 32-bit word, whose byte order follows the host's.
  constexpr bool little = std::endian::native == std::endian::little;
  const auto one = [&](std::uint8_t byte) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &table[byte & 0x7F], sizeof bits);
    const std::uint32_t ascii = little ? (byte | (1u << 24)) : ((std::uint32_t{byte} << 24) | 1u);
    bits = byte < 0x80 ? ascii : bits;
    std::memcpy(o, &bits, sizeof bits);
    const std::uint32_t length = little ? bits >> 24 : bits & 0xFF;
    o += length & 0x7F;
    flags |= length;
  };
  while (n - i >= 8) {
    // Eight bytes at a time: all ASCII is one copy, otherwise byte by byte; then back to the
    // 16-byte ASCII scan when the text turns back to ASCII.
    std::uint64_t word = 0;
    std::memcpy(&word, p + i, 8);
    if ((word & kHighBits) == 0) {
      const std::size_t ascii = copy_ascii(p + i, n - i, o);
      i += ascii;
      o += ascii;
      continue;
    }
    for (std::size_t k = 0; k < 8; ++k) one(p[i + k]);
    i += 8;
  }
  for (; i < n; ++i) one(p[i]);
  if ((flags & kUnmappedFlag) != 0) lossy = true;
  return static_cast<std::size_t>(o - out);
}

}  // namespace text::detail
