// content_type.cpp - the extension table.
#include "archive/mime/content_type.hpp"
#include "text/ascii_case.hpp"

#include <array>
#include <utility>

namespace archive {
namespace {

// Picks a MIME type from the file name's extension by a linear search of a fixed table, ignoring
// ASCII case. A missing name, a name without a usable extension and an unknown extension all give
// the default type. The views returned from the table point at string literals, so they stay valid
// for the whole run.
constexpr auto kTypes = std::to_array<std::pair<std::string_view, std::string_view>>({
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"pdf", "application/pdf"},
    {"doc", "application/msword"},
    {"xls", "application/vnd.ms-excel"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"txt", "text/plain"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"csv", "text/csv"},
    {"ics", "text/calendar"},
    {"vcf", "text/vcard"},
    {"rtf", "application/rtf"},
    {"xml", "application/xml"},
    {"zip", "application/zip"},
    {"eml", "message/rfc822"},
    {"msg", "application/vnd.ms-outlook"},
});

}  // namespace

std::string_view content_type_for_extension(std::optional<std::string_view> file_name) noexcept {
  if (!file_name) return kDefaultContentType;
  const std::size_t dot = file_name->rfind('.');
  // A name without a dot, or one ending in a dot such as "report.", has no extension.
  if (dot == std::string_view::npos || dot + 1 == file_name->size()) return kDefaultContentType;
  const std::string_view extension = file_name->substr(dot + 1);
  // Each key in the table has three or four characters; a key of another length would never be
  // reached unless these bounds change too.
  if (extension.size() < 3 || extension.size() > 4) return kDefaultContentType;

  for (const auto& [known, type] : kTypes) {
    if (text::equals_ascii_case_insensitive(known, extension)) return type;
  }
  return kDefaultContentType;
}

}  // namespace archive
