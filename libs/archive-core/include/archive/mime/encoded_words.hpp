// encoded_words.hpp - RFC 2047 encoded words for header text that cannot stand as it is.
//
// Text becomes "=?UTF-8?B?...?=" words of at most 45 UTF-8 bytes each (72 characters), never
// splitting a character; control characters other than TAB become spaces first, so a CR LF
// inside a subject cannot break the header section.
//
//   auto words = archive::encode_rfc2047("Grüße");   // {"=?UTF-8?B?R3LDvMOfZQ==?="}
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace archive {

/// Whether `text` cannot stand in a header as it is: it holds a byte at or above 0x80 or a
/// control character other than TAB.
[[nodiscard]] bool needs_encoded_words(std::string_view text) noexcept;

/// The encoded words of `text`, in order; an empty text gives one empty word.
[[nodiscard]] std::vector<std::string> encode_rfc2047(std::string_view text);

}  // namespace archive
