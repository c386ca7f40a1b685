// rtf_decompress_error.cpp - the display texts of compressed-RTF failures.
#include <fmt/format.h>
#include "pff/overloaded.hpp"

#include "archive/rtf/decompress_rtf.hpp"

namespace archive {

std::string RtfDecompressError::to_string() const {
  return std::visit(
      pff::overloaded{
          [](const TooShort& e) {
            return fmt::format("compressed RTF is {} bytes, shorter than its 16-byte header", e.length);
          },
          [](const Truncated& e) {
            return fmt::format("compressed RTF declares {} bytes after the size field, {} present", e.declared,
                               e.present);
          },
          [](const UnknownType& e) { return fmt::format("unknown compressed RTF type 0x{:08X}", e.comp_type); },
          [](const CrcMismatch& e) {
            return fmt::format("compressed RTF CRC mismatch (stored 0x{:08X}, computed 0x{:08X})", e.stored,
                               e.computed);
          },
          [](const TruncatedToken&) { return std::string("compressed RTF stream ends in the middle of a token"); },
      },
      reason);
}

}  // namespace archive
