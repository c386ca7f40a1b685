// html_escape.hpp - the escapes of HTML fragment serialisation, and the characters it never writes.
//
// Text is written with "&", U+00A0, "<" and ">" escaped; attribute values with "&", U+00A0 and
// '"' escaped as the standard says, and "<" and ">" as well, so that no serialised attribute can
// hold anything a later search for tags (the style element pass) could mistake for markup.
//
// The parser hands over a few characters that it would not read back as themselves, and that
// have no place in display text: it turns a raw C0 or C1 control, DEL, a noncharacter or an
// ill-formed byte into U+FFFD and a raw CR into LF, but keeps them when a numeric character
// reference names them. Written out raw, they would make a second pass over the output give
// something else. So every writer here puts U+FFFD in their place, a space for a form feed
// (white space stays white space, which decides where text may stand in a table) and "&#13;"
// for CR in text and attribute values, where the parser reads it back as CR.
#pragma once

#include <string>
#include <string_view>

namespace service::html_escape {

void append_text(std::string& out, std::string_view text);
void append_attribute_value(std::string& out, std::string_view value);
/// The content of a style element: nothing escaped (no reference is read there), CR as LF.
void append_raw_text(std::string& out, std::string_view text);

}  // namespace service::html_escape
