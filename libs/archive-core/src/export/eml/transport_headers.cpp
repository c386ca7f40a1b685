// transport_headers.cpp - splitting stored transport headers and carrying them over.
#include "export/eml/transport_headers.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "archive/mime/header_folding.hpp"
#include "text/ascii_case.hpp"

namespace archive::eml_detail {
namespace {

struct HeaderEntry {
  std::string name;  // ASCII-lowercased
  std::string text;  // continuation lines joined by CR LF
  bool has_control = false;
  bool too_long = false;  // a line of it passes the header line limit
};

// The writer makes these itself; stored copies would contradict the tree it writes.
constexpr std::array<std::string_view, 7> kMimeHeaderNames = {"content-type",        "content-id",
                                                              "content-length",      "content-description",
                                                              "content-disposition", "content-transfer-encoding",
                                                              "mime-version"};

bool holds_control(std::string_view piece) {
  return std::any_of(piece.begin(), piece.end(),
                     [](char byte) { return is_header_control(static_cast<unsigned char>(byte)); });
}

bool holds_8bit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
}

struct SplitHeaders {
  std::vector<HeaderEntry> entries;
  std::vector<std::string_view> non_header_lines;
};

SplitHeaders split_headers(std::string_view stored) {
  SplitHeaders split;
  std::size_t start = 0;
  while (start <= stored.size()) {
    const std::size_t end = std::min(stored.find('\n', start), stored.size());
    std::string_view piece = stored.substr(start, end - start);
    start = end + 1;
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);

    if (piece.empty()) {
      if (!split.entries.empty()) break;
      continue;
    }
    if (piece.front() == ' ' || piece.front() == '\t') {
      if (split.entries.empty()) {
        split.non_header_lines.push_back(piece);
      } else {
        HeaderEntry& last = split.entries.back();
        last.text.append("\r\n").append(piece);
        last.has_control = last.has_control || holds_control(piece);
        last.too_long = last.too_long || piece.size() > kMaxHeaderLine;
      }
      continue;
    }
    if (auto name = stored_header_name(piece)) {
      split.entries.push_back(
          {std::move(*name), std::string(piece), holds_control(piece), piece.size() > kMaxHeaderLine});
    } else {
      split.non_header_lines.push_back(piece);
    }
  }
  return split;
}

bool is_mime_header(std::string_view name) {
  return std::find(kMimeHeaderNames.begin(), kMimeHeaderNames.end(), name) != kMimeHeaderNames.end();
}

}  // namespace

std::optional<std::string> stored_header_name(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string name(line.substr(0, colon));
  for (char& byte : name) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x21 || value > 0x7E) return std::nullopt;
    byte = text::ascii_lower(byte);
  }
  return name;
}

KeptNames carry_transport_headers(std::string_view stored, std::string& header_block, EmlReport& report) {
  const SplitHeaders split = split_headers(stored);
  if (!split.non_header_lines.empty()) {
    report.notes.push_back(
        fmt::format("{} non-header line(s) in the original transport headers were not written (e.g. {})",
                    split.non_header_lines.size(), split.non_header_lines.front()));
  }

  KeptNames kept;
  bool any_8bit = false;
  std::size_t control_dropped = 0;
  std::string_view first_control_name;
  std::size_t long_dropped = 0;
  std::string_view first_long_name;
  for (const HeaderEntry& entry : split.entries) {
    if (is_mime_header(entry.name)) continue;
    // A stray CR, NUL or other control inside a stored header could end the header section
    // early for some reader, so such a header is not carried over (and may be generated).
    if (entry.has_control) {
      if (control_dropped++ == 0) first_control_name = entry.name;
      continue;
    }
    // A line past the limit is not carried over either: refolding a stored header would change it.
    if (entry.too_long) {
      if (long_dropped++ == 0) first_long_name = entry.name;
      continue;
    }
    header_block.append(entry.text).append("\r\n");
    kept.insert(entry.name);
    any_8bit = any_8bit || holds_8bit(entry.text);
  }
  if (any_8bit) report.notices.push_back(transport_headers_8bit_notice());
  if (control_dropped > 0) {
    report.notes.push_back(fmt::format("{} transport header(s) holding control characters were not written (e.g. {})",
                                       control_dropped, first_control_name));
  }
  if (long_dropped > 0) {
    report.notes.push_back(
        fmt::format("{} transport header(s) with a line longer than {} characters were not written (e.g. {})",
                    long_dropped, kMaxHeaderLine, first_long_name));
  }
  return kept;
}

}  // namespace archive::eml_detail
