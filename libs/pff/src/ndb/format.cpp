// format.cpp - display names of the format facts.
#include "pff/format.hpp"

namespace pff {

// Maps enum values to fixed display strings for formats and encryption methods; a value outside
// the enumerators falls past the switch, where a format reads as Unicode and a method as Unknown.
std::string_view format_label(PstFormat format) noexcept {
  switch (format) {
    case PstFormat::Ansi:
      return "ANSI";
    case PstFormat::Unicode:
      return "Unicode";
    case PstFormat::Unicode4k:
      return "Unicode (4K pages)";
  }
  return "Unicode";
}

std::string_view crypt_method_name(CryptMethod method) noexcept {
  switch (method) {
    case CryptMethod::None:
      return "None";
    case CryptMethod::Permute:
      return "Permute";
    case CryptMethod::Cyclic:
      return "Cyclic";
    case CryptMethod::Unknown:
      return "Unknown";
  }
  return "Unknown";
}

}  // namespace pff
