// rtf_converter.cpp - token handling of the RTF text converter.
#include "rtf/text/rtf_converter.hpp"

#include <algorithm>

#include "rtf/text/rtf_vocabulary.hpp"
#include "text/code_pages.hpp"

namespace archive::rtf {

void RtfConverter::handle(const RtfToken& token) {
  switch (token.type) {
    case TokenType::End:
      return;
    case TokenType::OpenBrace:
      groups_.open();
      group_start_ = true;
      return;
    case TokenType::CloseBrace:
      close_group();
      break;
    case TokenType::Text:
      handle_text(token.text);
      break;
    case TokenType::HexByte:
      handle_hex_byte(token.byte);
      break;
    case TokenType::ControlSymbol:
      if (token.byte == '*') {
        // `{\*\word` marks a destination a reader may skip when it does not know the word.
        if (group_start_) groups_.current().output_on = false;
        return;
      }
      handle_symbol(token.byte);
      break;
    case TokenType::ControlWord:
      handle_word(token.name, token.number);
      if (token.name == "u") return;  // `{\u...\*\dest` still opens a destination
      break;
  }
  group_start_ = false;
}

std::string RtfConverter::finish() && { return std::move(out_).finish(); }

void RtfConverter::close_group() {
  const bool was_in_font_table = groups_.current().in_font_table;
  groups_.close();
  fallback_skip_ = 0;
  if (was_in_font_table && !groups_.current().in_font_table) current_font_.reset();
}

void RtfConverter::handle_text(std::span<const std::uint8_t> run) {
  const std::size_t dropped = std::min<std::size_t>(fallback_skip_, run.size());
  fallback_skip_ -= static_cast<std::uint32_t>(dropped);
  run = run.subspan(dropped);
  if (!run.empty() && emitting()) out_.append_bytes(run, encoding_in_force());
}

void RtfConverter::handle_hex_byte(std::uint8_t byte) {
  if (skip_one()) return;
  if (emitting()) out_.append_byte(byte, encoding_in_force());
}

void RtfConverter::handle_symbol(std::uint8_t symbol) {
  if (skip_one() || !emitting()) return;
  switch (symbol) {
    case '\\':
    case '{':
    case '}':
      out_.append_byte(symbol, encoding_in_force());
      return;
    case '~':
      out_.append_char(U'\u00A0');  // non-breaking space
      return;
    case '_':
      out_.append_char(U'\u2011');  // non-breaking hyphen
      return;
    default:
      return;  // optional hyphen, index marks and the like carry no text
  }
}

void RtfConverter::handle_word(std::string_view name, std::optional<std::int32_t> number) {
  if (handle_known_word(name, number)) return;
  if (group_start_ && is_ignorable_destination(name)) groups_.current().output_on = false;
}

bool RtfConverter::handle_known_word(std::string_view name, std::optional<std::int32_t> number) {
  GroupState& group = groups_.current();
  if (name == "u") {
    handle_unicode(number);
    return true;
  }
  if (name == "f") {
    handle_font(number);
    return true;
  }
  if (name == "uc") {
    group.unicode_skip = !number ? 1 : std::max(*number, 0);
    return true;
  }
  if (name == "fonttbl") {
    group.in_font_table = true;
    group.output_on = false;
    return true;
  }
  if (name == "fcharset") {
    if (!group.in_font_table || !number) return false;
    handle_font_charset(*number);
    return true;
  }
  if (name == "ansicpg") {
    if (!number || *number < 0) return false;
    const auto encoding = text::encoding_for_code_page(static_cast<std::uint32_t>(*number));
    if (!encoding) return false;
    document_encoding_ = *encoding;
    return true;
  }
  if (html_mode_ && name == "htmltag") {
    group.in_html_tag = true;
    group.output_on = true;  // overrides the `\*` that introduced the group
    return true;
  }
  if (html_mode_ && name == "htmlrtf") {
    group.html_only_rtf = !number || *number != 0;
    return true;
  }

  if (!emitting()) return false;
  if (name == "par" || name == "line") {
    out_.append_line_break();
    return true;
  }
  if (name == "tab") {
    out_.append_char(U'\t');
    return true;
  }
  static constexpr std::pair<std::string_view, char32_t> kTypographic[] = {
      {"bullet", U'\u2022'}, {"emdash", U'\u2014'},    {"endash", U'\u2013'},    {"lquote", U'\u2018'},
      {"rquote", U'\u2019'}, {"ldblquote", U'\u201C'}, {"rdblquote", U'\u201D'},
  };
  for (const auto& [word, character] : kTypographic) {
    if (name == word) {
      push_typographic_char(character);
      return true;
    }
  }
  return false;
}

void RtfConverter::handle_unicode(std::optional<std::int32_t> number) {
  // RTF writes units above 32767 as negative signed 16-bit numbers.
  std::int64_t unit = number.value_or(0);
  if (unit < 0) unit += 65536;
  if (emitting()) out_.append_unicode_unit(unit);
  fallback_skip_ = static_cast<std::uint32_t>(groups_.current().unicode_skip);
}

void RtfConverter::handle_font(std::optional<std::int32_t> number) {
  GroupState& group = groups_.current();
  if (group.in_font_table) {
    current_font_ = number;
    return;
  }
  group.font_encoding.reset();
  if (!number) return;
  if (const auto entry = font_table_.find(*number); entry != font_table_.end()) group.font_encoding = entry->second;
}

void RtfConverter::handle_font_charset(std::int32_t charset) {
  if (!current_font_) return;
  const auto code_page = code_page_for_charset(charset);
  if (!code_page) return;
  const auto encoding = text::encoding_for_code_page(*code_page);
  if (!encoding) return;
  if (font_table_.size() >= kMaxFontTableEntries && !font_table_.contains(*current_font_)) return;
  font_table_.insert_or_assign(*current_font_, *encoding);
}

void RtfConverter::push_typographic_char(char32_t character) { out_.append_char(character); }

bool RtfConverter::emitting() const noexcept {
  const GroupState& group = groups_.current();
  if (!group.output_on) return false;
  return !html_mode_ || group.in_html_tag || !group.html_only_rtf;
}

text::Encoding RtfConverter::encoding_in_force() const noexcept {
  return groups_.current().font_encoding.value_or(document_encoding_);
}

bool RtfConverter::skip_one() noexcept {
  if (fallback_skip_ == 0) return false;
  --fallback_skip_;
  return true;
}

}  // namespace archive::rtf
