// pst_open_error.cpp - display texts of the open failures.
#include "pff/pst_open_error.hpp"
#include "pff/overloaded.hpp"

#include <fmt/format.h>

namespace pff {

std::string PstOpenError::to_string() const {
  return std::visit(
      overloaded{
          [](const NotPst&) -> std::string { return "This is not a PST or OST file (no !BDN signature)."; },
          [](const TooShort& e) {
            return fmt::format("The file has a PST/OST signature but is only {} bytes, too short for a header.",
                               e.byte_count);
          },
          [](const Ansi&) -> std::string {
            return "This is an Outlook 97\u20132002 ANSI PST file, which Quillmere does not support. "
                   "Quillmere supports Unicode PST files, the format Outlook 2003 and later create.";
          },
          [](const UnknownVersion& e) { return fmt::format("Unrecognised PST/OST format version {}.", e.version); },
          [](const Io& e) { return fmt::format("could not read the file: {}", e.description); },
      },
      reason);
}

}  // namespace pff
