// rtf_converter.hpp - the token-by-token state machine that turns RTF into text or HTML.
//
// Group state (output on, unicode skip, font encoding, the two HTML-mode flags) lives on a
// `GroupStack`; the document encoding, the font table, the current font number, the fallback
// skip counter and the group-start flag live here. Output goes through a `TextBuilder`.
//
//   archive::rtf::RtfConverter converter(/*html_mode=*/true);
//   archive::rtf::RtfTokenizer tokens(bytes);
//   for (auto t = tokens.next_rtf_token(); t.type != archive::rtf::TokenType::End; t = tokens.next_rtf_token()) {
//     converter.handle(t);
//   }
//   std::string html = std::move(converter).finish();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "rtf/text/group_stack.hpp"
#include "rtf/text/rtf_tokenizer.hpp"
#include "rtf/text/text_builder.hpp"
#include "text/encoding.hpp"

namespace archive::rtf {

/// The font table keeps at most this many fonts; later new numbers are ignored (their text then
/// reads in the document encoding), so a stream of `\fN\fcharsetM` cannot grow it without end.
inline constexpr std::size_t kMaxFontTableEntries = 65536;

class RtfConverter {
 public:
  /// `html_mode`: the RTF encapsulates HTML, so `\*\htmltag` groups are emitted and `\htmlrtf`
  /// spans are dropped.
  explicit RtfConverter(bool html_mode) noexcept : html_mode_(html_mode) {}

  void handle(const RtfToken& token);

  /// The output: pending bytes decoded, a held high surrogate settled. Trailing line breaks are
  /// left for the caller to trim.
  [[nodiscard]] std::string finish() &&;

 private:
  void close_group();
  void handle_text(std::span<const std::uint8_t> run);
  void handle_hex_byte(std::uint8_t byte);
  void handle_symbol(std::uint8_t symbol);
  void handle_word(std::string_view name, std::optional<std::int32_t> number);
  /// The words with a meaning of their own; false sends the word to the destination rule.
  bool handle_known_word(std::string_view name, std::optional<std::int32_t> number);
  void handle_unicode(std::optional<std::int32_t> number);
  void handle_font(std::optional<std::int32_t> number);
  void handle_font_charset(std::int32_t charset);
  /// Flushes pending bytes, settles a held high surrogate and appends one punctuation mark.
  void push_typographic_char(char32_t character);

  [[nodiscard]] bool emitting() const noexcept;
  [[nodiscard]] text::Encoding encoding_in_force() const noexcept;
  /// Consumes one unit of the fallback skip; true when the caller should drop its content.
  bool skip_one() noexcept;

  bool html_mode_;
  GroupStack groups_;
  TextBuilder out_;
  text::Encoding document_encoding_ = text::Encoding::Windows1252;
  std::unordered_map<std::int32_t, text::Encoding> font_table_;
  std::optional<std::int32_t> current_font_;  // set inside the font table by `\fN`
  std::uint32_t fallback_skip_ = 0;           // bytes still to drop after a `\u` character
  bool group_start_ = false;                  // no token yet since the last "{" (but `\*`, `\u`)
};

}  // namespace archive::rtf
