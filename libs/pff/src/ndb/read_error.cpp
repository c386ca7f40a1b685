// read_error.cpp - names and text output of read errors.
#include "pff/read_error.hpp"

#include <ostream>

namespace pff {

std::string_view to_string(ReadErrorKind kind) noexcept {
  switch (kind) {
    case ReadErrorKind::Io:
      return "Io";
    case ReadErrorKind::Damage:
      return "Damage";
    case ReadErrorKind::NotPresent:
      return "NotPresent";
  }
  return "Damage";
}

std::ostream& operator<<(std::ostream& out, const ReadError& error) { return out << error.text; }

}  // namespace pff
