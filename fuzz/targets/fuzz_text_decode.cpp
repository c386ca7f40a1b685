// fuzz_text_decode.cpp - fuzz input: a selector byte, then the bytes to decode.
//
// Selector s (first byte), for the 40 encodings of the standard e = s % 40:
//   s <  40   decode with encoding e
//   s <  80   decode_with_bom, encoding e as the fall-back
//   s <  120  decode_append onto a non-empty text, encoding e
//   s == 120  decode_utf16le (PT_UNICODE strings)
//   s >  120  decode_8bit_string; the next two bytes (little-endian) are the code page, or no
//             code page when s is odd
// Every result must be valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "text/code_pages.hpp"
#include "text/encoding.hpp"
#include "text/utf8.hpp"

namespace {

void require_utf8(const std::string& out) {
  if (!text::utf8::is_valid(out)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const auto encoding = static_cast<text::Encoding>(selector % text::kEncodingCount);
  if (selector < 40) {
    require_utf8(text::decode(rest, encoding).text);
  } else if (selector < 80) {
    require_utf8(text::decode_with_bom(rest, encoding).text);
  } else if (selector < 120) {
    std::string out = "\xC3\xA9";
    (void)text::decode_append(rest, encoding, out);
    require_utf8(out);
  } else if (selector == 120) {
    require_utf8(text::decode_utf16le(rest).text);
  } else {
    std::optional<std::uint32_t> code_page;
    std::span<const std::uint8_t> bytes = rest;
    if (bytes.size() >= 2) {
      if (selector % 2 == 0) code_page = static_cast<std::uint32_t>(bytes[0] | (bytes[1] << 8));
      bytes = bytes.subspan(2);
    }
    require_utf8(text::decode_8bit_string(bytes, code_page).text);
  }
  return 0;
}
