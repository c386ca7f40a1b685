// header_folding.hpp - header lines folded at spaces to 78 characters where the words allow.
//
// `fold_header_words` is the one folding rule; `write_folded_header` makes unstructured lines
// (Subject, Content-Location), encoding the value as RFC 2047 words when it is not plain
// ASCII or its spacing would not survive folding; `header_with_params` makes Content-Type and
// Content-Disposition lines with their parameters. Every line ends with CR LF. Lengths count
// bytes.
//
//   archive::write_folded_header("Subject", "Hello world");   // "Subject: Hello world\r\n"
//   archive::header_with_params("Content-Type", "text/plain", {"charset=\"utf-8\""});
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace archive {

/// The longest line a header may have, its CR LF not counted.
inline constexpr std::size_t kMaxHeaderLine = 998;

/// The longest word written as it stands; a longer one is written as encoded words, or, where
/// encoded words may not stand (addresses, identifiers), not at all. A folded line holds at
/// most its name, ": " and one word with the few characters an address list adds (",", ":;",
/// "<>"), so with any header name we write every line stays within kMaxHeaderLine.
inline constexpr std::size_t kMaxPlainWord = 900;

/// The line name ":" word word ..., one space before each word, folded before a word that
/// would pass 78 characters unless the line holds no word yet. Words are never cut.
[[nodiscard]] std::string fold_header_words(std::string_view name, std::span<const std::string> words);

/// An unstructured header line; an empty or all-space value gives "name:" CR LF. A value that
/// is not plain ASCII, whose spacing folding would change, or that holds a word longer than
/// kMaxPlainWord is written as encoded words.
[[nodiscard]] std::string write_folded_header(std::string_view name, std::string_view value);

/// "name: value" and "; parameter" for each parameter, a parameter that would pass 78
/// characters going to a continuation line. The value is written unchanged.
[[nodiscard]] std::string header_with_params(std::string_view name, std::string_view value,
                                             std::span<const std::string> parameters);

}  // namespace archive
