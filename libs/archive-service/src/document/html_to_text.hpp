// html_to_text.hpp - the plain words of an HTML body, for the full-text index.
//
// This is not an HTML parser and is not meant for display: it drops tags, comments and the
// content of style, script and head blocks by plain substring search, decodes a handful of
// entities, and collapses white space. It makes one pass over the text, so indexing a large
// body costs about as much as copying it.
//
//   service::html_to_text("<p>Hello&nbsp;<b>World</b></p>")  // "Hello World"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace service {

/// service::html_to_text
///
/// Tags (`<` up to the next `>`) become blanks; `<style`, `<script`, `<head` followed by `>` or a
/// blank, and `<!--`, in any ASCII case, drop everything up to `</style>`, `</script>`,
/// `</head>` or `-->`. A block or tag that is never closed drops the rest of the text. The
/// entities `&lt;`, `&gt;`, `&amp;`, `&quot;`, `&apos;`, `&nbsp;` (as a blank) and numeric
/// character references are decoded when their `;` lies within 12 bytes of the `&`; any other `&`
/// is kept as it is. Finally the text is split at Unicode White_Space and rejoined with single
/// blanks, without leading or trailing blanks. Bytes that are not UTF-8 are copied as they are.
/// Pure; never fails.
[[nodiscard]] std::string html_to_text(std::string_view html);

/// As `html_to_text`, but stops early once the result is longer than `max_bytes`. What it
/// returns is always a prefix of `html_to_text(html)`: the whole of it when that is at most
/// `max_bytes` long, else a prefix longer than `max_bytes`, which is all that a caller cutting
/// the text to `max_bytes` needs.
[[nodiscard]] std::string html_to_text_prefix(std::string_view html, std::size_t max_bytes);

}  // namespace service
