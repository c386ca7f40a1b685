// lzfu_decoder.hpp - the token decoder behind compressed RTF of type "LZFu" (private).
//
// The data part is a run of groups: one control byte whose bits, least significant first, say
// whether each of the next eight tokens is a literal byte (0) or a two-byte big-endian dictionary
// reference (1: 12-bit offset, 4-bit length minus 2). The 4096-byte dictionary starts with a fixed
// 207-byte RTF preamble, and a reference whose offset equals the write position ends the stream.
//
//   auto bytes = archive::lzfu::decode(data_part, raw_size);
//   if (!bytes) return std::unexpected(bytes.error());
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "archive/rtf/decompress_rtf.hpp"

namespace archive::lzfu {

/// One control byte and eight references of two bytes decode to at most 8 * 17 bytes: no data
/// part can decode to more than this many times its own length.
inline constexpr std::size_t kMaxExpansion = 8;

/// The room to reserve before decoding: the declared size, but never more than `data_length`
/// bytes could decode to, so that a tiny stream cannot claim gigabytes up front.
[[nodiscard]] std::size_t initial_reservation(std::size_t data_length, std::uint32_t declared_size) noexcept;

/// Decodes the data part (after the 16-byte header). Fails only with `TruncatedToken`, when a
/// reference is announced but its second byte is missing; then no output is returned. Without an
/// end reference, everything decoded up to the end of the data is returned.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, RtfDecompressError> decode(std::span<const std::uint8_t> data,
                                                                                  std::uint32_t declared_size);

}  // namespace archive::lzfu
