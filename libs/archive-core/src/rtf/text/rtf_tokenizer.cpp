// rtf_tokenizer.cpp - the byte-level rules of RTF tokens.
#include "rtf/text/rtf_tokenizer.hpp"

#include <limits>

namespace archive::rtf {
namespace {

constexpr bool is_letter(std::uint8_t c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(std::uint8_t c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ignored_between_tokens(std::uint8_t c) noexcept { return c == 0x00 || c == '\n' || c == '\r'; }
constexpr bool ends_text_run(std::uint8_t c) noexcept {
  return is_ignored_between_tokens(c) || c == '\\' || c == '{' || c == '}';
}

constexpr std::optional<std::uint8_t> hex_value(std::uint8_t c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

RtfToken token_of(TokenType type) noexcept {
  RtfToken token;
  token.type = type;
  return token;
}

RtfToken byte_token(TokenType type, std::uint8_t byte) noexcept {
  RtfToken token = token_of(type);
  token.byte = byte;
  return token;
}

}  // namespace

RtfToken RtfTokenizer::next_rtf_token() noexcept {
  const std::size_t size = input_.size();
  while (position_ < size) {
    const std::uint8_t c = input_[position_];
    if (is_ignored_between_tokens(c)) {
      ++position_;
      continue;
    }
    if (c == '{' || c == '}') {
      ++position_;
      return token_of(c == '{' ? TokenType::OpenBrace : TokenType::CloseBrace);
    }
    if (c != '\\') {
      const std::size_t start = position_;
      while (position_ < size && !ends_text_run(input_[position_])) ++position_;
      RtfToken run = token_of(TokenType::Text);
      run.text = input_.subspan(start, position_ - start);
      return run;
    }
    if (position_ + 1 >= size) {  // a lone backslash at the end
      position_ = size;
      break;
    }
    const std::uint8_t after = input_[position_ + 1];
    if (is_letter(after)) {
      ++position_;
      return control_word();
    }
    if (after == '\'') {
      if (size - position_ >= 4) {
        const auto high = hex_value(input_[position_ + 2]);
        const auto low = hex_value(input_[position_ + 3]);
        if (high && low) {
          position_ += 4;
          return byte_token(TokenType::HexByte, static_cast<std::uint8_t>((*high << 4) | *low));
        }
      }
      position_ += 2;  // drop the broken escape; what follows is read as usual
      continue;
    }
    position_ += 2;
    return byte_token(TokenType::ControlSymbol, after);
  }
  return RtfToken{};
}

RtfToken RtfTokenizer::control_word() noexcept {
  const std::size_t start = position_;
  while (position_ < input_.size() && is_letter(input_[position_])) ++position_;
  RtfToken token = token_of(TokenType::ControlWord);
  token.name = std::string_view(reinterpret_cast<const char*>(input_.data() + start), position_ - start);
  token.number = word_number();
  if (position_ < input_.size() && input_[position_] == ' ') ++position_;
  return token;
}

std::optional<std::int32_t> RtfTokenizer::word_number() noexcept {
  const std::size_t size = input_.size();
  if (position_ >= size) return std::nullopt;
  const bool negative = input_[position_] == '-';
  if (!negative && !is_digit(input_[position_])) return std::nullopt;
  if (negative) ++position_;

  // All digits are consumed whatever their count; a magnitude beyond 64 bits means no number.
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  std::uint64_t magnitude = 0;
  bool any_digit = false;
  bool out_of_range = false;
  while (position_ < size && is_digit(input_[position_])) {
    const auto digit = static_cast<std::uint64_t>(input_[position_] - '0');
    if (magnitude > (kLimit - digit) / 10)
      out_of_range = true;
    else
      magnitude = magnitude * 10 + digit;
    any_digit = true;
    ++position_;
  }
  if (!any_digit || out_of_range) return std::nullopt;
  if (!negative && magnitude == kLimit) return std::nullopt;  // 2^63 fits only as a negative
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  if (negative) {
    return magnitude > kMax ? std::numeric_limits<std::int32_t>::min() : -static_cast<std::int32_t>(magnitude);
  }
  return magnitude > kMax ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(magnitude);
}

}  // namespace archive::rtf
