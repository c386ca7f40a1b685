// html_escape.cpp - escaping text and attribute values for serialisation.
#include "html_escape.hpp"

namespace service::html_escape {
namespace {

// U+00A0 in UTF-8.
constexpr char kNbspLead = '\xC2';
constexpr char kNbspTrail = '\xA0';

void append_escaped(std::string& out, std::string_view in, bool attribute) {
  out.reserve(out.size() + in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        if (attribute) {
          out += "&quot;";
        } else {
          out.push_back(c);
        }
        break;
      case kNbspLead:
        if (i + 1 < in.size() && in[i + 1] == kNbspTrail) {
          out += "&nbsp;";
          ++i;
        } else {
          out.push_back(c);
        }
        break;
      default:
        out.push_back(c);
    }
  }
}

}  // namespace

void append_text(std::string& out, std::string_view text) { append_escaped(out, text, false); }

void append_attribute_value(std::string& out, std::string_view value) { append_escaped(out, value, true); }

}  // namespace service::html_escape
