// csv_field.cpp - RFC 4180 quoting of one manifest field.
#include "archive/export/csv_field.hpp"

namespace archive {

std::string csv_field(std::string_view text) {
  std::string field;
  field.reserve(text.size() + 2);
  field.push_back('"');
  for (char c : text) {
    if (c == '"') field.push_back('"');
    field.push_back(c);
  }
  field.push_back('"');
  return field;
}

}  // namespace archive
