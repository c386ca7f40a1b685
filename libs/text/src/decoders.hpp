// decoders.hpp - the decoders of the WHATWG Encoding Standard over a whole buffer.
//
// Each decoder reads all of `in` as an immediate I/O queue (the input followed by end-of-queue),
// writes UTF-8 to `out` and returns the number of bytes written; an error (replacement mode)
// writes U+FFFD and sets `lossy`. The standard's "restore" of bytes to the queue is a step back
// in the buffer, since restored bytes are always the ones just read. No decoder handles a
// byte-order mark. `out` must hold `max_decoded_size(in.size())` bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "tables.hpp"

namespace text::detail {

/// Room every decoder needs for `n` input bytes: no decoder writes more than three bytes per
/// input byte (U+FFFD for every byte at worst), and the single-byte decoder stores four bytes at
/// a time, one past what it keeps.
[[nodiscard]] constexpr std::size_t max_decoded_size(std::size_t n) noexcept { return 3 * n + 4; }

using Input = std::span<const std::uint8_t>;

std::size_t decode_utf8(Input in, char* out, bool& lossy) noexcept;
std::size_t decode_utf16(Input in, char* out, bool& lossy, bool big_endian) noexcept;
std::size_t decode_single_byte(Input in, const SingleByteEntry (&table)[128], char* out, bool& lossy) noexcept;
std::size_t decode_gb18030(Input in, char* out, bool& lossy) noexcept;
std::size_t decode_big5(Input in, char* out, bool& lossy) noexcept;
std::size_t decode_euc_jp(Input in, char* out, bool& lossy) noexcept;
std::size_t decode_iso_2022_jp(Input in, char* out, bool& lossy) noexcept;
std::size_t decode_shift_jis(Input in, char* out, bool& lossy) noexcept;
std::size_t decode_euc_kr(Input in, char* out, bool& lossy) noexcept;
std::size_t decode_replacement(Input in, char* out, bool& lossy) noexcept;

/// The standard's "index gb18030 ranges code point"; 0 for null.
[[nodiscard]] std::uint32_t gb18030_ranges_code_point(std::uint32_t pointer) noexcept;

}  // namespace text::detail
