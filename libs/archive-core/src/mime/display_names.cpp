// display_names.cpp - splitting display-name lists.
#include "archive/mime/display_names.hpp"

#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace archive {

// Cuts a list at its semicolons into entries with a trimmed name and no address, skipping blank
// pieces: "Ann; ;Bob" gives two.
std::vector<AddressEntry> split_display_names(std::string_view names) {
  std::vector<AddressEntry> entries;
  for (std::size_t pos = 0; pos <= names.size();) {
    std::size_t separator = names.find(';', pos);
    // The last piece runs to the end; pos then becomes size + 1, which stops the loop.
    if (separator == std::string_view::npos) separator = names.size();
    const std::string_view piece = text::trim_white_space(names.substr(pos, separator - pos));
    if (!piece.empty()) entries.push_back({std::string(piece), std::nullopt});
    pos = separator + 1;
  }
  return entries;
}

}  // namespace archive
