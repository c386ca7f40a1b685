// line_checks.hpp - line-length and line-end tests on bytes about to be written unencoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace archive::eml_detail {

/// A line of 998 bytes plus its CR: the longest piece between line feeds a part may hold.
inline constexpr std::size_t kMaxLineWithCr = 999;

/// True when every piece of `bytes` cut at LF (the piece after the last LF included) is
/// shorter than `limit` bytes.
[[nodiscard]] bool lines_shorter_than(std::span<const std::uint8_t> bytes, std::size_t limit) noexcept;

/// True when every byte is ASCII other than NUL (0x01 to 0x7F).
[[nodiscard]] bool is_seven_bit_text(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace archive::eml_detail
