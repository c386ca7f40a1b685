// inflate.hpp - zlib inflation of compressed 4 KiB-format blocks, bounded in output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace pff::detail {

/// The most a block's trailer can declare (a 16-bit field): the bound on any block's inflation.
inline constexpr std::size_t kMaxInflatedBlockSize = 0xFFFF;

/// Inflates a zlib stream (RFC 1950 header, RFC 1951 data) of at most `limit` output bytes.
/// Errors are zlib's description of the failure, or a note that the output exceeds the limit
/// (worded for `kMaxInflatedBlockSize`, the one limit the reader uses).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> inflate_bounded(std::span<const std::uint8_t> input,
                                                                                    std::size_t limit);

}  // namespace pff::detail
