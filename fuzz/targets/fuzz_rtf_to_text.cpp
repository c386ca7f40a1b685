// fuzz_rtf_to_text.cpp - fuzz input: RTF bytes as decompression returns them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "archive/rtf/rtf_to_text.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const archive::RtfConversion conversion = archive::rtf_to_text(std::span<const std::uint8_t>(data, size));
  // The promises of the header: exactly one of html and text, in UTF-8.
  const bool html = conversion.kind == archive::RtfKind::EncapsulatedHtml;
  if (conversion.html.has_value() != html || conversion.text.has_value() == html) std::abort();
  if (!text::utf8::is_valid(html ? *conversion.html : *conversion.text)) std::abort();
  return 0;
}
