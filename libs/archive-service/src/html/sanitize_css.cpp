// sanitize_css.cpp - one left-to-right pass over CSS text, without backtracking.
#include "html/sanitize_css.hpp"

#include <array>

#include "html/image_url.hpp"
#include "text/ascii_case.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

// Constructs that run script or bind behaviour in some engine; each becomes kBlocked.
constexpr std::array<std::string_view, 4> kBlockedTokens = {"expression(", "image-set(", "behavior:", "-moz-binding"};
constexpr std::string_view kBlocked = "-blocked-";

[[nodiscard]] bool is_quote(char c) noexcept { return c == '"' || c == '\''; }

// The argument of url() or src() as it is judged: trimmed, then without quotes at either end.
[[nodiscard]] std::string_view url_argument(std::string_view raw) noexcept {
  std::string_view arg = text::trim_white_space(raw);
  while (!arg.empty() && is_quote(arg.front())) arg.remove_prefix(1);
  while (!arg.empty() && is_quote(arg.back())) arg.remove_suffix(1);
  return arg;
}

// The functions whose argument is a URL: src() is url() for a string argument.
constexpr std::array<std::string_view, 2> kUrlFunctions = {"url(", "src("};

// The URL function that the text continues with at `pos`, or nothing.
[[nodiscard]] std::string_view url_function_at(std::string_view css, std::size_t pos) noexcept {
  for (const std::string_view function : kUrlFunctions) {
    if (text::continues_with_ascii_case_insensitive(css, pos, function)) return function;
  }
  return {};
}

void write_url(std::string& out, std::string_view function, std::string_view resolved) {
  out += function;
  out.push_back('"');
  for (const char c : resolved) {
    if (c != '"' && c != '\\' && c != '\r' && c != '\n') out.push_back(c);
  }
  out += "\")";
}

}  // namespace

std::string sanitize_css(std::string_view input, const InlineImageMap& images, std::atomic<std::uint64_t>& blocked) {
  // Backslashes go before the rules look at the text: dropped one by one as they are met, a
  // backslash could split a token from the rules ("ur\l(", "e\xpression(") and leave it whole
  // in the output, where CSS reads the escaped form as that token anyway.
  std::string unescaped;
  std::string_view css = input;
  if (input.find('\\') != std::string_view::npos) {
    unescaped.reserve(input.size());
    for (const char c : input) {
      if (c != '\\') unescaped.push_back(c);
    }
    css = unescaped;
  }
  std::string out;
  out.reserve(css.size());
  std::size_t pos = 0;
  while (pos < css.size()) {
    if (const std::string_view function = url_function_at(css, pos); !function.empty()) {
      const std::size_t start = pos + function.size();
      const std::size_t close = css.find(')', start);
      const std::size_t end = close == std::string_view::npos ? css.size() : close;
      if (const auto resolved = resolve_image_url(url_argument(css.substr(start, end - start)), images, blocked)) {
        write_url(out, function, *resolved);
      } else {
        out += "none";
      }
      pos = close == std::string_view::npos ? css.size() : close + 1;
      continue;
    }
    if (text::continues_with_ascii_case_insensitive(css, pos, "@import")) {
      out += "/* import removed */";
      const std::size_t semicolon = css.find(';', pos + 7);
      pos = semicolon == std::string_view::npos ? css.size() : semicolon + 1;
      continue;
    }
    bool defused = false;
    for (const std::string_view token : kBlockedTokens) {
      if (text::continues_with_ascii_case_insensitive(css, pos, token)) {
        out += kBlocked;
        pos += token.size();
        defused = true;
        break;
      }
    }
    if (defused) continue;
    // Bytes are copied one at a time: no rule starts with a byte of a multi-byte character, so
    // copying a character whole or byte by byte gives the same text.
    out.push_back(css[pos]);
    ++pos;
  }
  return out;
}

}  // namespace service
