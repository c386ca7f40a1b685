// rtf_tokenizer.hpp - splits RTF bytes into braces, control words, symbols, hex bytes and text.
//
// The tokenizer keeps only a position; every token points into the input, so nothing is copied
// and a control word of any length costs nothing. Every call consumes at least one byte or
// reports the end, so a loop over it always terminates.
//
//   archive::rtf::RtfTokenizer tokens(bytes);
//   for (auto t = tokens.next_rtf_token(); t.type != archive::rtf::TokenType::End; t = tokens.next_rtf_token()) {
//     ...
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace archive::rtf {

enum class TokenType : std::uint8_t {
  End,
  OpenBrace,
  CloseBrace,
  ControlWord,    // `name`, with `number` when digits followed
  ControlSymbol,  // `byte` is the character after the backslash
  HexByte,        // `byte` is the value of \'hh
  Text,           // `text` is a run without CR, LF, NUL, backslash or braces
};

struct RtfToken {
  TokenType type = TokenType::End;
  std::string_view name;
  std::optional<std::int32_t> number;
  std::uint8_t byte = 0;
  std::span<const std::uint8_t> text;
};

class RtfTokenizer {
 public:
  explicit RtfTokenizer(std::span<const std::uint8_t> input) noexcept : input_(input) {}

  /// The next token. A backslash and apostrophe not followed by two hex digits are dropped and
  /// reading goes on after them; a backslash as the last byte ends the input.
  [[nodiscard]] RtfToken next_rtf_token() noexcept;

 private:
  RtfToken control_word() noexcept;
  std::optional<std::int32_t> word_number() noexcept;

  std::span<const std::uint8_t> input_;
  std::size_t position_ = 0;
};

}  // namespace archive::rtf
