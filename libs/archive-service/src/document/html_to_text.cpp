// html_to_text.cpp - one pass over an HTML body that keeps its words.
#include "document/html_to_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "text/ascii_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

// An entity's ';' must lie among the 12 bytes that start at its '&'.
constexpr std::size_t kEntityReach = 12;

[[nodiscard]] constexpr bool is_ascii_white_space(std::uint8_t byte) noexcept {
  return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
}

// First position at or after `from` where `text` continues with `lower_needle` ignoring ASCII
// case, or npos. Every closing text starts with a byte that has no case, so plain search finds
// the candidates.
[[nodiscard]] std::size_t find_ignoring_case(std::string_view text, std::string_view lower_needle,
                                             std::size_t from) noexcept {
  for (std::size_t at = text.find(lower_needle.front(), from); at != std::string_view::npos;
       at = text.find(lower_needle.front(), at + 1)) {
    if (text::continues_with_ascii_case_insensitive(text, at, lower_needle)) return at;
  }
  return std::string_view::npos;
}

// The closing text of a block that opens at the '<' at `pos`, or nothing for any other markup.
[[nodiscard]] std::optional<std::string_view> block_closer(std::string_view html, std::size_t pos) noexcept {
  if (text::continues_with_ascii_case_insensitive(html, pos, "<style")) return "</style>";
  if (text::continues_with_ascii_case_insensitive(html, pos, "<script")) return "</script>";
  if (text::continues_with_ascii_case_insensitive(html, pos, "<head") && html.size() - pos >= 6 &&
      (html[pos + 5] == '>' || html[pos + 5] == ' ')) {
    return "</head>";
  }
  if (text::continues_with_ascii_case_insensitive(html, pos, "<!--")) return "-->";
  return std::nullopt;
}

// A decimal or hexadecimal number with at most one leading '+', fitting in 32 bits.
[[nodiscard]] std::optional<std::uint32_t> parse_u32(std::string_view digits, std::uint32_t radix) noexcept {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (radix == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The character an entity name (the text between '&' and ';') stands for. Names are
// case-sensitive; numeric references must give a Unicode scalar value.
[[nodiscard]] std::optional<char32_t> decode_entity(std::string_view name) noexcept {
  struct Named {
    std::string_view name;
    char32_t character;
  };
  static constexpr std::array<Named, 6> kNamed{{
      {"lt", U'<'},
      {"gt", U'>'},
      {"amp", U'&'},
      {"quot", U'"'},
      {"apos", U'\''},
      {"nbsp", U' '},
  }};
  for (const Named& named : kNamed) {
    if (name == named.name) return named.character;
  }
  if (name.empty() || name.front() != '#') return std::nullopt;
  name.remove_prefix(1);
  std::optional<std::uint32_t> number;
  if (!name.empty() && (name.front() == 'x' || name.front() == 'X')) {
    number = parse_u32(name.substr(1), 16);
  } else {
    number = parse_u32(name, 10);
  }
  if (!number || *number > 0x10FFFF || (*number >= 0xD800 && *number <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(*number);
}

// Collects the output as words separated by single blanks: white space only marks that a blank
// is due, and the blank is written when the next word begins.
class WordJoiner {
 public:
  explicit WordJoiner(std::size_t reserve) { out_.reserve(reserve); }

  void blank() noexcept { blank_due_ = true; }

  void append_text(std::string_view run) {
    std::size_t word_start = 0;
    std::size_t i = 0;
    while (i < run.size()) {
      const auto byte = static_cast<std::uint8_t>(run[i]);
      if (byte < 0x80) {
        if (is_ascii_white_space(byte)) {
          append_word(run.substr(word_start, i - word_start));
          blank();
          word_start = i + 1;
        }
        ++i;
        continue;
      }
      const text::utf8::Unit c = text::utf8::decode_at(run, i);
      if (c.valid && text::is_white_space(c.code_point)) {
        append_word(run.substr(word_start, i - word_start));
        blank();
        word_start = i + c.length;
      }
      i += c.length;
    }
    append_word(run.substr(word_start));
  }

  void append_code_point(char32_t code_point) {
    if (text::is_white_space(code_point)) {
      blank();
      return;
    }
    begin_word();
    text::utf8::append(out_, code_point);
  }

  [[nodiscard]] std::size_t size() const noexcept { return out_.size(); }
  [[nodiscard]] std::string take() && noexcept { return std::move(out_); }

 private:
  void begin_word() {
    if (blank_due_ && !out_.empty()) out_.push_back(' ');
    blank_due_ = false;
  }
  void append_word(std::string_view word) {
    if (word.empty()) return;
    begin_word();
    out_.append(word);
  }

  std::string out_;
  bool blank_due_ = false;
};

}  // namespace

std::string html_to_text_prefix(std::string_view html, std::size_t max_bytes) {
  WordJoiner out(html.size() / 2);
  std::size_t pos = 0;
  while (pos < html.size() && out.size() <= max_bytes) {
    std::size_t markup_start = pos;
    while (markup_start < html.size() && html[markup_start] != '<' && html[markup_start] != '&') ++markup_start;
    out.append_text(html.substr(pos, markup_start - pos));
    pos = markup_start;
    if (pos == html.size()) break;

    if (html[pos] == '<') {
      const std::optional<std::string_view> closer = block_closer(html, pos);
      // A block's closer is searched from the '<' itself, so "<!-->" closes at once; a tag
      // ends at the first '>' after its '<', quoted or not.
      const std::size_t end = closer ? find_ignoring_case(html, *closer, pos) : html.find('>', pos);
      out.blank();
      if (end == std::string_view::npos) break;
      pos = end + (closer ? closer->size() : 1);
      continue;
    }

    const std::size_t reach_end = std::min(html.size(), pos + kEntityReach);
    const std::size_t semicolon = html.substr(0, reach_end).find(';', pos + 1);
    if (semicolon != std::string_view::npos) {
      if (const std::optional<char32_t> character = decode_entity(html.substr(pos + 1, semicolon - pos - 1))) {
        out.append_code_point(*character);
        pos = semicolon + 1;
        continue;
      }
    }
    out.append_text("&");
    ++pos;
  }
  return std::move(out).take();
}

std::string html_to_text(std::string_view html) {
  return html_to_text_prefix(html, std::numeric_limits<std::size_t>::max());
}

}  // namespace service
