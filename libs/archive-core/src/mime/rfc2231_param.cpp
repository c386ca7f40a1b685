// rfc2231_param.cpp - plain and extended MIME parameter values.
#include "archive/mime/rfc2231_param.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace archive {
namespace {

constexpr std::size_t kPlainLimit = 70;    // name, value, '=' and two quotes
constexpr std::size_t kSegmentLimit = 60;  // bytes of one extended segment

bool is_plain_value(std::string_view value) {
  return std::ranges::all_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte == 0x09 || (byte >= 0x20 && byte < 0x7F)) && c != '"' && c != '\\';
  });
}

bool stands_for_itself(unsigned char byte) {
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) return true;
  constexpr std::string_view kOthers = "!#$&+-.^_|~`";
  return kOthers.find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

std::vector<std::string> encode_rfc2231_param(std::string_view name, std::string_view value) {
  if (is_plain_value(value) && name.size() + value.size() + 3 <= kPlainLimit) {
    return {fmt::format("{}=\"{}\"", name, value)};
  }

  std::string extended = "UTF-8''";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (stands_for_itself(byte)) {
      extended.push_back(c);
    } else {
      extended.append(fmt::format("%{:02X}", byte));
    }
  }

  std::vector<std::string> segments;
  for (std::size_t pos = 0; pos < extended.size();) {
    std::size_t length = std::min(kSegmentLimit, extended.size() - pos);
    // Every '%' opens a complete escape, so at most two bytes are given back here.
    while (length > 1 && (extended[pos + length - 1] == '%' || extended[pos + length - 2] == '%')) --length;
    segments.push_back(extended.substr(pos, length));
    pos += length;
  }
  if (segments.size() == 1) return {fmt::format("{}*={}", name, segments.front())};
  std::vector<std::string> parameters;
  parameters.reserve(segments.size());
  for (std::size_t index = 0; index < segments.size(); ++index) {
    parameters.push_back(fmt::format("{}*{}*={}", name, index, segments[index]));
  }
  return parameters;
}

}  // namespace archive
