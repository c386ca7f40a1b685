// space_cjk.hpp - puts blanks around CJK, Kana and Hangul characters so that each is a token.
//
// The full-text tokenizer keeps a run of ideographs, Kana or Hangul syllables together as one
// token, so a search for one character of a longer word would never find it. Indexed texts and
// query terms both pass through `space_cjk`, which makes every such character a token of its own.
//
//   const service::SpacedText spaced = service::space_cjk(doc.body);
//   bind_text(statement, 5, spaced.text());   // `doc.body` must outlive `spaced`
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace service {

/// True for the code points that `space_cjk` surrounds with blanks: Hiragana and Katakana
/// (U+3040..U+30FF, U+31F0..U+31FF, halfwidth U+FF66..U+FF9F), CJK unified and compatibility
/// ideographs (U+3400..U+4DBF, U+4E00..U+9FFF, U+F900..U+FAFF, U+20000..U+3134F) and Hangul
/// syllables (U+AC00..U+D7AF).
[[nodiscard]] bool is_spaced_cjk(char32_t code_point) noexcept;

/// The result of `space_cjk`: the input itself when nothing needed spacing (no copy is made),
/// otherwise a new text that it owns.
class SpacedText {
 public:
  /// The input, borrowed: valid only while the input text lives.
  [[nodiscard]] static SpacedText borrowed(std::string_view text) noexcept { return SpacedText(text, std::nullopt); }
  [[nodiscard]] static SpacedText owned(std::string text) noexcept { return SpacedText({}, std::move(text)); }

  /// The spaced text (or the borrowed input).
  [[nodiscard]] std::string_view text() const noexcept { return owned_ ? std::string_view(*owned_) : borrowed_; }
  /// True when a new text was built, false when this is the input itself.
  [[nodiscard]] bool is_copy() const noexcept { return owned_.has_value(); }
  /// The text as an owned string (copies a borrowed input).
  [[nodiscard]] std::string to_string() const { return std::string(text()); }

 private:
  SpacedText(std::string_view borrowed, std::optional<std::string> owned) noexcept
      : borrowed_(borrowed), owned_(std::move(owned)) {}

  std::string_view borrowed_;
  std::optional<std::string> owned_;
};

/// service::space_cjk
///
/// Writes every character for which `is_spaced_cjk` holds as a blank, the character and a blank
/// (blanks are not merged: two such characters in a row end with two blanks between them); all
/// else is copied. When no such character occurs the input is returned borrowed, without a copy.
/// Bytes that are not well-formed UTF-8 are copied unchanged. Pure; never fails.
[[nodiscard]] SpacedText space_cjk(std::string_view text);

}  // namespace service
