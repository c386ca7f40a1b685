// header_folding.cpp - folding word lists and parameter lists into header lines.
#include "archive/mime/header_folding.hpp"

#include <algorithm>
#include <vector>

#include "archive/mime/encoded_words.hpp"

namespace archive {
namespace {

constexpr std::size_t kLineLimit = 78;

}  // namespace

std::string fold_header_words(std::string_view name, std::span<const std::string> words) {
  // Room for the longest result, every word on a line of its own: one allocation per header.
  std::size_t longest = name.size() + 3;
  for (const std::string& word : words) longest += word.size() + 3;
  std::string line;
  line.reserve(longest);
  line.append(name);
  line.push_back(':');
  const std::size_t name_length = name.size() + 1;
  std::size_t line_length = name_length;
  for (const std::string& word : words) {
    if (line_length + 1 + word.size() > kLineLimit && line_length > name_length) {
      line.append("\r\n ");
      line.append(word);
      line_length = 1 + word.size();
    } else {
      line.push_back(' ');
      line.append(word);
      line_length += 1 + word.size();
    }
  }
  line.append("\r\n");
  return line;
}

std::string write_folded_header(std::string_view name, std::string_view value) {
  if (needs_encoded_words(value)) return fold_header_words(name, encode_rfc2047(value));

  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(std::ranges::count(value, ' ')) + 1);
  for (std::size_t pos = 0; pos <= value.size();) {
    const std::size_t space = std::min(value.find(' ', pos), value.size());
    if (space > pos) words.emplace_back(value.substr(pos, space - pos));
    pos = space + 1;
  }
  if (words.empty()) return std::string(name) + ":\r\n";
  // Folding would turn runs of spaces and edge spaces into single ones; words keep them. A word
  // too long for a line is cut into encoded words with the rest, and so is a word that readers
  // would decode as an encoded word of its own ("=?utf-8?q?x?=" must read back as stored).
  const bool must_encode = std::ranges::any_of(
      words, [](const std::string& word) { return word.size() > kMaxPlainWord || word.starts_with("=?"); });
  if (must_encode || value.find("  ") != std::string_view::npos || value.front() == ' ' || value.back() == ' ') {
    return fold_header_words(name, encode_rfc2047(value));
  }
  return fold_header_words(name, words);
}

std::string header_with_params(std::string_view name, std::string_view value, std::span<const std::string> parameters) {
  std::string line(name);
  line.append(": ");
  line.append(value);
  std::size_t line_length = line.size();
  for (const std::string& parameter : parameters) {
    if (line_length + parameter.size() + 2 > kLineLimit) {
      line.append(";\r\n ");
      line.append(parameter);
      line_length = parameter.size() + 1;
    } else {
      line.append("; ");
      line.append(parameter);
      line_length += parameter.size() + 2;
    }
  }
  line.append("\r\n");
  return line;
}

}  // namespace archive
