// html_decoding.cpp - label lookup, then the byte-order mark, then the decoder.
#include "service/body/html_decoding.hpp"

#include "text/encoding.hpp"

namespace service {

std::string decode_html_body(std::span<const std::uint8_t> bytes, std::string_view label) {
  const text::Encoding encoding = text::encoding_for_label(label).value_or(text::Encoding::Utf8);
  return text::decode_with_bom(bytes, encoding).text;
}

}  // namespace service
