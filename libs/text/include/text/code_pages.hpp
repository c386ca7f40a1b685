// code_pages.hpp - PST strings: Windows code pages, 8-bit strings and UTF-16LE.
//
// Strings in a PST file are either UTF-16LE (PT_UNICODE) or 8-bit text in a Windows code page
// that is not stored with the string (PT_STRING8). These functions turn both into UTF-8 text and
// never fail: unknown code pages fall back to windows-1252, malformed input becomes U+FFFD, and
// the result says what happened. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "text/decoded_text.hpp"
#include "text/encoding.hpp"

namespace text {

/// The Windows code page table: the encoding of a Windows code page number, or nothing.
/// 20127 (US-ASCII) is not in the table.
[[nodiscard]] std::optional<Encoding> lookup_code_page(std::uint16_t code_page) noexcept;

/// The encoding for a code page: 1200 gives UTF-16LE, 20127 windows-1252, 65001 UTF-8, other
/// values up to 65535 are looked up in the table, larger ones give nothing. Never falls back.
[[nodiscard]] std::optional<Encoding> encoding_for_code_page(std::uint32_t code_page) noexcept;

/// Decodes a stored 8-bit string in `code_page` (absent: windows-1252, not a fall-back).
///
/// A byte-order mark at the start (EF BB BF, else FF FE or FE FF) is removed and chooses the
/// encoding, without changing the reported code page or the fell-back flag. Trailing zeros are
/// dropped before decoding: zero code units when the string is decoded as UTF-16 (by its mark, or
/// code page 1200, 1201 or 21010; a lone zero byte after the last whole unit counts as one), zero
/// bytes otherwise. So FF FE 41 00 42 00 gives "AB", not lossy. Never fails.
[[nodiscard]] DecodedText decode_8bit_string(std::span<const std::uint8_t> bytes,
                                             std::optional<std::uint32_t> code_page);

/// The stored 8-bit string `bytes` without the trailing zeros that `decode_8bit_string` drops
/// for `code_page` (zero code units when it is decoded as UTF-16, zero bytes otherwise); a
/// byte-order mark stays. For callers that keep the bytes undecoded, such as an 8-bit HTML body.
[[nodiscard]] std::span<const std::uint8_t> trim_8bit_string(std::span<const std::uint8_t> bytes,
                                                             std::optional<std::uint32_t> code_page) noexcept;

/// Decodes stored UTF-16LE bytes (PT_UNICODE): an odd last byte is dropped, trailing zero code
/// units are dropped (zero units inside stay as U+0000), unpaired surrogates become U+FFFD.
/// Lossy when something was replaced or the byte count was odd. Never fails.
[[nodiscard]] DecodeResult decode_utf16le(std::span<const std::uint8_t> bytes);

}  // namespace text
