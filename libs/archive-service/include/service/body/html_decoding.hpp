// html_decoding.hpp - the text of an HTML body from its bytes and charset label.
//
// The label is looked up as the WHATWG Encoding Standard looks labels up (UTF-8 when it names
// no encoding), and a byte-order mark overrides it. A charset declared inside the HTML is not
// consulted: the archive's label is what the message was stored in.
//
//   service::decode_html_body(bytes, "windows-1252");   // FF FE ... decodes as UTF-16LE
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace service {

/// UTF-8 text with malformed input replaced by U+FFFD. Never fails.
[[nodiscard]] std::string decode_html_body(std::span<const std::uint8_t> bytes, std::string_view label);

}  // namespace service
