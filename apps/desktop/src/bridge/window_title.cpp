// window_title.cpp - path components by the desktop's separator rules, and the title text.
#include "shell/bridge/window_title.hpp"

#include <vector>

#include "text/ascii_case.hpp"
#include "text/utf8.hpp"

namespace shell {
namespace {

constexpr bool is_separator(char c) noexcept { return c == '\\' || c == '/'; }

constexpr bool is_ascii_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The components of `path` between separators, empty ones and "." left out.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos < path.size()) {
    while (pos < path.size() && is_separator(path[pos])) ++pos;
    std::size_t end = pos;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view part = path.substr(pos, end - pos);
    if (!part.empty() && part != ".") parts.push_back(part);
    pos = end;
  }
  return parts;
}

// How many leading components name the path's share or device rather than a folder or file:
// "\\server\share", "\\?\C:", "\\.\pipe", "\\?\UNC\server\share". A drive letter is not a
// component of its own here; the caller strips it first.
std::size_t prefix_components(std::string_view path, const std::vector<std::string_view>& parts) {
  if (path.size() < 2 || !is_separator(path[0]) || !is_separator(path[1])) return 0;
  if (parts.size() >= 2 && (parts[0] == "?" || parts[0] == ".")) {
    return text::equals_ascii_case_insensitive(parts[1], "UNC") ? 4 : 2;
  }
  return 2;
}

}  // namespace

std::string display_file_name(std::string_view path) {
  const bool has_drive = path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':';
  const std::string_view rest = has_drive ? path.substr(2) : path;
  const std::vector<std::string_view> parts = components(rest);
  const std::size_t prefix = has_drive ? 0 : prefix_components(rest, parts);
  if (parts.size() <= prefix || parts.back() == "..") return std::string(kNoFileName);
  return text::utf8::to_valid_utf8(parts.back());
}

std::string window_title(std::optional<std::string_view> file_name) {
  if (!file_name) return std::string(kProductName);
  std::string title(*file_name);
  title.append(" \u2014 ");
  title.append(kProductName);
  return title;
}

}  // namespace shell
