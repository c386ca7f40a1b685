// transfer_encoding.hpp - the Content-Transfer-Encoding of a leaf part.
#pragma once

#include <cstdint>
#include <string_view>

namespace archive {

/// Stored as 0 to 3, in this order.
enum class TransferEncoding : std::uint8_t {
  SevenBit = 0,         // "7bit"
  EightBit = 1,         // "8bit"
  QuotedPrintable = 2,  // "quoted-printable"
  Base64 = 3,           // "base64"
};

/// The token written on the Content-Transfer-Encoding line.
[[nodiscard]] constexpr std::string_view transfer_encoding_token(TransferEncoding encoding) noexcept {
  switch (encoding) {
    case TransferEncoding::SevenBit:
      return "7bit";
    case TransferEncoding::EightBit:
      return "8bit";
    case TransferEncoding::QuotedPrintable:
      return "quoted-printable";
    case TransferEncoding::Base64:
      return "base64";
  }
  return "base64";
}

}  // namespace archive
