// query_white_space.cpp - trimming query terms.
#include "service/query/query_white_space.hpp"

#include "pff/text/utf8.hpp"

namespace service {

std::string_view trim_query_white_space(std::string_view text) noexcept {
  std::size_t start = 0;
  while (start < text.size()) {
    const pff::utf8::Unit c = pff::utf8::decode_at(text, start);
    if (!c.valid || !is_query_white_space(c.code_point)) break;
    start += c.length;
  }
  // Walk forward so that each step lands on a character start; remember where the last
  // character that is not white space ends.
  std::size_t end = start;
  for (std::size_t pos = start; pos < text.size();) {
    const pff::utf8::Unit c = pff::utf8::decode_at(text, pos);
    pos += c.length;
    if (!c.valid || !is_query_white_space(c.code_point)) end = pos;
  }
  return text.substr(start, end - start);
}

}  // namespace service
