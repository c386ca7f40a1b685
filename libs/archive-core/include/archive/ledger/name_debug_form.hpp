// name_debug_form.hpp - the quoted, escaped form of an attachment name inside notice details.
#pragma once

#include <optional>
#include <string>

namespace archive {

/// archive::name_debug_form
///
/// "None" for an absent name; otherwise Some("…") with, inside the quotes, \\ for a backslash,
/// \" for a double quote, \t \r \n \0 for tab, carriage return, line feed and NUL, and \u{hex}
/// (lower case, no leading zeros) for every other character that is not printable (general
/// category Cc, Cf, Cs, Co, Cn, Zl, Zp, or Zs other than U+0020) or that is a combining mark
/// (Grapheme_Extend). Bytes that are not well-formed UTF-8 are shown as U+FFFD.
[[nodiscard]] std::string name_debug_form(const std::optional<std::string>& name);

}  // namespace archive
