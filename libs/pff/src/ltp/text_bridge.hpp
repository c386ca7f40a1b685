// text_bridge.hpp - the few text-decoding calls the property and table layers make.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "text/code_pages.hpp"
#include "text/decoded_text.hpp"

namespace pff::detail {

/// UTF-16LE property bytes as text; the lossy flag is not kept with property values.
inline std::string utf16le_text(std::span<const std::uint8_t> bytes) { return text::decode_utf16le(bytes).text; }

/// A `Unicode` value seen as a decoded string: code page 1200, no fall-back, not lossy.
inline text::DecodedText unicode_decoded(const std::string& text) {
  return text::DecodedText{text, 1200, false, false};
}

inline text::DecodedText decode_8bit(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> code_page) {
  return text::decode_8bit_string(bytes, code_page);
}

}  // namespace pff::detail
