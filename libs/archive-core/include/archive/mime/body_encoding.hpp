// body_encoding.hpp - transfer encodings of body bytes held in memory, and line-end repair.
//
// Base64 lines hold 76 characters; quoted-printable lines at most 76 with the soft break's
// "="; 7bit and 8bit bodies stand as they are with a closing CR LF. All line ends written are
// CR LF.
//
//   archive::write_quoted_printable(bytes_of("a=b"));   // "a=3Db\r\n"
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/mime/transfer_encoding.hpp"

namespace archive {

/// The encoded text of a leaf's bytes under `encoding`.
[[nodiscard]] std::string encode_body(TransferEncoding encoding, std::span<const std::uint8_t> bytes);

/// Base64 in lines of 76 characters, each followed by CR LF; empty input gives empty text.
[[nodiscard]] std::string write_base64_lines(std::span<const std::uint8_t> bytes);

/// Base64 in one piece, without line breaks (a data URL's payload); empty input gives empty text.
[[nodiscard]] std::string write_base64(std::span<const std::uint8_t> bytes);

/// Quoted-printable with soft breaks; the text always ends with CR LF.
[[nodiscard]] std::string write_quoted_printable(std::span<const std::uint8_t> bytes);

/// True when every LF follows a CR and every CR precedes an LF: `normalize_crlf` would copy
/// the bytes unchanged.
[[nodiscard]] bool has_only_crlf_line_ends(std::span<const std::uint8_t> bytes) noexcept;

/// A copy with every CR LF kept and every lone CR and lone LF made CR LF.
[[nodiscard]] std::vector<std::uint8_t> normalize_crlf(std::span<const std::uint8_t> bytes);

}  // namespace archive
