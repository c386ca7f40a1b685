// decoded_text.hpp - the result of decoding an 8-bit PST string.
#pragma once

#include <cstdint>
#include <string>

namespace text {

/// A decoded 8-bit string: the text (UTF-8), the code page it was decoded as, whether a given code
/// page had no known encoding so that windows-1252 was used, and whether malformed input was
/// replaced by U+FFFD.
struct DecodedText {
  /// The decoded string.
  std::string text;
  /// The code page the text was decoded as: the one given, or 1252 when none was given or the
  /// given one is unknown. A byte-order mark does not change it.
  std::uint32_t code_page = 1252;
  /// True when a code page was given but no encoding is known for it (windows-1252 was used).
  bool fell_back = false;
  /// True when some input could not be decoded and was replaced by U+FFFD.
  bool lossy = false;

  friend bool operator==(const DecodedText&, const DecodedText&) = default;
};

}  // namespace text
