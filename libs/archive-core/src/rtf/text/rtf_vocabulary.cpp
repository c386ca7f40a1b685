// rtf_vocabulary.cpp - skipped destinations and font character sets.
#include "rtf/text/rtf_vocabulary.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace archive::rtf {
namespace {

constexpr std::array<std::string_view, 26> kIgnorableDestinations = {
    "info",
    "pict",
    "object",
    "header",
    "footer",
    "revtbl",
    "fonttbl",
    "objdata",
    "fldinst",
    "rsidtbl",
    "filetbl",
    "mmathPr",
    "bkmkend",
    "colortbl",
    "footnote",
    "xmlnstbl",
    "pgdsctbl",
    "themedata",
    "datastore",
    "listtable",
    "generator",
    "bkmkstart",
    "stylesheet",
    "latentstyles",
    "listoverridetable",
    "colorschememapping",
};

constexpr std::array<std::pair<std::int32_t, std::uint32_t>, 14> kCharsetCodePages = {{
    {0, 1252},
    {128, 932},
    {129, 949},
    {134, 936},
    {136, 950},
    {161, 1253},
    {162, 1254},
    {163, 1258},
    {177, 1255},
    {178, 1256},
    {186, 1257},
    {204, 1251},
    {222, 874},
    {238, 1250},
}};

}  // namespace

bool is_ignorable_destination(std::string_view word) noexcept {
  return std::find(kIgnorableDestinations.begin(), kIgnorableDestinations.end(), word) != kIgnorableDestinations.end();
}

std::optional<std::uint32_t> code_page_for_charset(std::int32_t charset) noexcept {
  for (const auto& [set, code_page] : kCharsetCodePages) {
    if (set == charset) return code_page;
  }
  return std::nullopt;
}

}  // namespace archive::rtf
