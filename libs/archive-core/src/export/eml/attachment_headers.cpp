// attachment_headers.cpp - attachment MIME types and part header lines.
#include "export/eml/attachment_headers.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "archive/mime/content_type.hpp"
#include "archive/mime/header_folding.hpp"
#include "archive/mime/rfc2231_param.hpp"
#include "text/ascii_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace archive::eml_detail {
namespace {

constexpr std::string_view kOleContentType = "application/octet-stream";

bool is_type_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
}

// Type and subtype names have at most 127 characters (RFC 6838), which also keeps the
// Content-Type line within its limit.
constexpr std::size_t kMaxTypeName = 127;

bool is_valid_type_token(std::string_view token) noexcept {
  return !token.empty() && token.size() <= kMaxTypeName && std::all_of(token.begin(), token.end(), is_type_char);
}

bool is_valid_mime_tag(std::string_view tag) noexcept {
  const std::size_t slash = tag.find('/');
  return slash != std::string_view::npos && is_valid_type_token(tag.substr(0, slash)) &&
         is_valid_type_token(tag.substr(slash + 1));
}

std::string type_from_name(const std::optional<std::string>& name) {
  return std::string(content_type_for_extension(name ? std::optional<std::string_view>(*name) : std::nullopt));
}

// Any byte that is not printable ASCII makes a content id unusable as a msg-id: white space
// splits it, controls could end the line, 8-bit text has no place in it. One too long for a
// header line cannot be written either.
bool is_usable_content_id(std::string_view id) noexcept {
  return !id.empty() && id.size() + 2 <= kMaxPlainWord && std::all_of(id.begin(), id.end(), [](char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value > 0x20 && value < 0x7F;
  });
}

std::string_view strip_content_id(std::string_view id) noexcept {
  id = text::trim_white_space(id);
  while (!id.empty() && id.front() == '<') id.remove_prefix(1);
  while (!id.empty() && id.back() == '>') id.remove_suffix(1);
  return id;
}

bool is_ascii(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

}  // namespace

std::vector<std::string> name_parameters(std::string_view parameter, const std::optional<std::string>& name) {
  return name ? encode_rfc2231_param(parameter, *name) : std::vector<std::string>{};
}

std::string attachment_content_type(const Attachment& attachment, bool is_ole, const std::optional<std::string>& name,
                                    EmlReport& report) {
  if (is_ole) return std::string(kOleContentType);
  if (!attachment.mime_tag) return type_from_name(name);
  std::string tag(text::trim_white_space(*attachment.mime_tag));
  if (!is_valid_mime_tag(tag)) {
    report.notes.push_back(fmt::format("attachment MIME type {} is not valid; type chosen from the file name", tag));
    return type_from_name(name);
  }
  text::lower_ascii_in_place(tag);
  return tag;
}

std::string attachment_part_headers(const Attachment& attachment, const std::string& content_type,
                                    const std::optional<std::string>& name, bool inline_disposition,
                                    EmlReport& report) {
  std::string headers = header_with_params("Content-Type", content_type, name_parameters("name", name));
  headers += header_with_params("Content-Disposition", inline_disposition ? "inline" : "attachment",
                                name_parameters("filename", name));
  if (attachment.content_id) {
    const std::string_view id = strip_content_id(*attachment.content_id);
    if (is_usable_content_id(id)) {
      headers.append("Content-ID: <").append(id).append(">\r\n");
    } else {
      report.notices.push_back(bad_content_id_notice(id));
    }
  }
  if (attachment.content_location && is_ascii(*attachment.content_location)) {
    headers += write_folded_header("Content-Location", *attachment.content_location);
  }
  return headers;
}

}  // namespace archive::eml_detail
