// html_escape.hpp - the escapes of HTML fragment serialisation.
//
// Text is written with "&", U+00A0, "<" and ">" escaped; attribute values with "&", U+00A0 and
// '"' escaped as the standard says, and "<" and ">" as well, so that no serialised attribute can
// hold anything a later search for tags (the style element pass) could mistake for markup.
#pragma once

#include <string>
#include <string_view>

namespace service::html_escape {

void append_text(std::string& out, std::string_view text);
void append_attribute_value(std::string& out, std::string_view value);

}  // namespace service::html_escape
