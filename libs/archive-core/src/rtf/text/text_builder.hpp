// text_builder.hpp - collects the converter's output: 8-bit runs decoded in their encoding,
// single characters, and UTF-16 surrogate pairs from `\u` escapes.
//
// Bytes wait in a pending run until something else is appended or the encoding changes; the
// whole run is then decoded in one piece, which keeps multi-byte code pages intact across hex
// escapes (\'82\'a0 in Shift_JIS) and decodes once per run instead of once per byte. A high
// surrogate waits for its low half; anything else that arrives first turns it into U+FFFD.
//
//   archive::rtf::TextBuilder out;
//   out.append_bytes(run, text::Encoding::Windows1252);
//   out.append_char(U'\u2022');
//   std::string text = std::move(out).finish();
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/encoding.hpp"

namespace archive::rtf {

class TextBuilder {
 public:
  /// Adds bytes to the pending run, flushing it first when it is in another encoding.
  void append_bytes(std::span<const std::uint8_t> bytes, text::Encoding encoding);
  void append_byte(std::uint8_t byte, text::Encoding encoding);

  /// Appends one character after the pending run (a tab, a line break, a typographic mark).
  void append_char(char32_t character);
  void append_line_break();

  /// One UTF-16 unit of a `\u` escape: surrogates are paired, unpaired halves become U+FFFD,
  /// values that are no code point become U+FFFD.
  void append_unicode_unit(std::int64_t unit);

  /// The text so far with the pending run decoded and a held high surrogate settled.
  [[nodiscard]] std::string finish() &&;

 private:
  /// Decodes the pending run (a byte-order mark at its start overrides its encoding).
  void flush_pending_bytes();
  void settle_high_surrogate();
  void append_code_point(char32_t code_point);

  std::string output_;
  std::vector<std::uint8_t> pending_;
  text::Encoding pending_encoding_ = text::Encoding::Windows1252;
  std::optional<char32_t> high_surrogate_;
};

}  // namespace archive::rtf
