// csv_field.cpp - RFC 4180 quoting of one manifest field.
#include "archive/export/csv_field.hpp"

namespace archive {

std::string csv_field(std::string_view text) {
  std::string field;
  field.reserve(text.size() + 2);
  field.push_back('"');
  // Copied a run at a time up to each quote, which is doubled.
  for (std::size_t quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"')) {
    field.append(text.substr(0, quote + 1)).push_back('"');
    text.remove_prefix(quote + 1);
  }
  field.append(text);
  field.push_back('"');
  return field;
}

}  // namespace archive
