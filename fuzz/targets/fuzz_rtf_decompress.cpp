// fuzz_rtf_decompress.cpp - fuzz input: a PR_RTF_COMPRESSED stream. Decompressed; what it
// yields is then converted as the body reader would.
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/rtf/decompress_rtf.hpp"
#include "archive/rtf/rtf_to_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto rtf = archive::decompress_rtf(std::span<const std::uint8_t>(data, size));
  if (!rtf) {
    (void)rtf.error().to_string();
    return 0;
  }
  (void)archive::rtf_to_text(rtf->bytes);
  return 0;
}
