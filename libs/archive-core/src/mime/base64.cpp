// base64.cpp - table-driven base64, twelve input bits per look-up.
#include "mime/base64.hpp"

#include <array>

namespace archive::base64 {
namespace {

// Turns bytes into padded base64: whole groups of three bytes go through a pair table built at
// compile time, and the one or two bytes left over go through the plain alphabet. The allocating
// form sizes its string first and lets the raw writer fill it, so the two must agree on the length
// exactly.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every 12-bit value mapped to its two characters.
constexpr std::array<std::array<char, 2>, 4096> kPairs = [] {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (std::size_t value = 0; value < pairs.size(); ++value) {
    // The upper six bits give the first character: 0x4D6 is 19 and 22, "TW".
    pairs[value] = {kAlphabet[value >> 6], kAlphabet[value & 0x3F]};
  }
  return pairs;
}();

}  // namespace

void encode_to(std::span<const std::uint8_t> bytes, char* out) noexcept {
  const std::uint8_t* in = bytes.data();
  std::size_t left = bytes.size();
  while (left >= 3) {
    // The bytes 4D 61 6E make 0x4D616E, whose halves 0x4D6 and 0x16E give "TWFu".
    const std::uint32_t group = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    const auto& high = kPairs[group >> 12];
    const auto& low = kPairs[group & 0xFFF];
    out[0] = high[0];
    out[1] = high[1];
    out[2] = low[0];
    out[3] = low[1];
    in += 3;
    out += 4;
    left -= 3;
  }
  if (left == 1) {
    // One byte fills two characters, the second padded with zero bits: 4D becomes "TQ==".
    const std::uint32_t group = std::uint32_t{in[0]} << 16;
    out[0] = kAlphabet[group >> 18];
    out[1] = kAlphabet[(group >> 12) & 0x3F];
    out[2] = '=';
    out[3] = '=';
  } else if (left == 2) {
    const std::uint32_t group = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8);
    out[0] = kAlphabet[group >> 18];
    out[1] = kAlphabet[(group >> 12) & 0x3F];
    out[2] = kAlphabet[(group >> 6) & 0x3F];
    out[3] = '=';
  }
}

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string text(encoded_size(bytes.size()), '\0');
  encode_to(bytes, text.data());
  return text;
}

}  // namespace archive::base64
