// own_header_section.cpp - finding a multipart entity's own header section and boundary.
#include "export/eml/own_header_section.hpp"

#include <algorithm>
#include <vector>

#include "export/eml/transport_headers.hpp"
#include "text/ascii_case.hpp"

namespace archive::eml_detail {
namespace {

struct StoredHeader {
  std::string name;  // ASCII-lowercased
  std::string text;  // the whole header, continuation lines joined by CR LF
};

bool is_folding_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t skip_spaces(std::string_view text, std::size_t at) noexcept {
  while (at < text.size() && is_folding_space(text[at])) ++at;
  return at;
}

std::string_view trimmed(std::string_view text) noexcept {
  const std::size_t start = skip_spaces(text, 0);
  std::size_t end = text.size();
  while (end > start && is_folding_space(text[end - 1])) --end;
  return text.substr(start, end - start);
}

}  // namespace

std::optional<std::string> boundary_parameter(std::string_view content_type) {
  std::size_t at = content_type.find(';');
  while (at != std::string_view::npos && at < content_type.size()) {
    const std::size_t name_start = at + 1;
    const std::size_t equals = content_type.find_first_of("=;", name_start);
    if (equals == std::string_view::npos) return std::nullopt;
    if (content_type[equals] == ';') {
      at = equals;
      continue;
    }
    const std::string_view name = trimmed(content_type.substr(name_start, equals - name_start));
    std::string value;
    std::size_t end = skip_spaces(content_type, equals + 1);
    if (end < content_type.size() && content_type[end] == '"') {
      for (++end; end < content_type.size() && content_type[end] != '"'; ++end) {
        if (content_type[end] == '\\' && end + 1 < content_type.size()) ++end;
        value.push_back(content_type[end]);
      }
    } else {
      const std::size_t token_end = std::min(content_type.find(';', end), content_type.size());
      value = std::string(trimmed(content_type.substr(end, token_end - end)));
      end = token_end;
    }
    if (text::equals_ascii_case_insensitive(name, "boundary")) {
      return value.empty() ? std::nullopt : std::optional<std::string>(std::move(value));
    }
    at = content_type.find(';', end);
  }
  return std::nullopt;
}

std::optional<OwnHeaderSection> own_multipart_header_section(std::span<const std::uint8_t> bytes) {
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<StoredHeader> headers;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = data.find("\r\n", at);
    if (end == std::string_view::npos) return std::nullopt;  // no empty line ends the section
    const std::string_view line = data.substr(at, end - at);
    at = end + 2;
    if (line.empty()) break;
    if (line.front() == ' ' || line.front() == '\t') {
      if (headers.empty()) return std::nullopt;
      headers.back().text.append("\r\n").append(line);
      continue;
    }
    auto name = stored_header_name(line);
    if (!name) return std::nullopt;
    headers.push_back({std::move(*name), std::string(line)});
  }

  const auto content_type = std::find_if(headers.begin(), headers.end(),
                                         [](const StoredHeader& header) { return header.name == "content-type"; });
  if (content_type == headers.end()) return std::nullopt;
  const std::string_view value = std::string_view(content_type->text).substr(content_type->name.size() + 1);
  if (!text::starts_with_ascii_case_insensitive(trimmed(value), "multipart/") || !boundary_parameter(value)) {
    return std::nullopt;
  }

  OwnHeaderSection section{.headers = {}, .body_start = at};
  for (const StoredHeader& header : headers) {
    if (header.name != "content-transfer-encoding") section.headers.append(header.text).append("\r\n");
  }
  return section;
}

}  // namespace archive::eml_detail
