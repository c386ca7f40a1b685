// base64.hpp - the standard base64 alphabet (RFC 4648, with "=" padding) for the encoders.
//
// One routine turns bytes into characters; encoded words, body lines and the streaming line
// writer all use it. It works two characters per table look-up, which keeps attachment
// streaming well ahead of the SHA-256 that runs beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace archive::base64 {

/// Characters that `bytes` of input become: 4 per started group of 3.
[[nodiscard]] constexpr std::size_t encoded_size(std::size_t bytes) noexcept { return (bytes + 2) / 3 * 4; }

/// Writes the encoding of `bytes` to `out`, which must hold encoded_size(bytes.size()) chars.
void encode_to(std::span<const std::uint8_t> bytes, char* out) noexcept;

/// The encoding of `bytes` as text.
[[nodiscard]] std::string encode(std::span<const std::uint8_t> bytes);

}  // namespace archive::base64
