// file_names.cpp - the sanitiser behind every output name and the output folder chain.
#include "archive/export/file_names.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "text/ascii_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace archive {

namespace {

constexpr std::size_t kMaxNameBytes = 100;

// Windows opens a device instead of a file for these names, with or without an extension.
// The superscript digits are UTF-8; the comparison is byte for byte after ASCII upper-casing.
constexpr std::array<std::string_view, 32> kReservedDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$",   "COM0",      "COM1",      "COM2",      "COM3",      "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9",   "COM\u00B9", "COM\u00B2", "COM\u00B3", "LPT0",      "LPT1",      "LPT2",
    "LPT3", "LPT4", "LPT5", "LPT6", "LPT7",   "LPT8",      "LPT9",      "LPT\u00B9", "LPT\u00B2", "LPT\u00B3",
};

// Zero-width characters, bidirectional embeddings, overrides and isolates, invisible operators
// and the byte order mark: kept in a name they hide characters or show them in another order
// ("x" U+202E "gnp.exe" shows as "xexe.png"), so the name the user sees is not the real one.
bool is_invisible_format_character(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool is_reserved_character(char32_t c) {
  switch (c) {
    case U'"':
    case U'*':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|':
      return true;
    default:
      return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || is_invisible_format_character(c);
  }
}

// Step 1: one "_" per reserved character. Invalid bytes cannot name a file portably, so they
// become U+FFFD, which keeps every later step working on well-formed text.
std::string replace_reserved_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    const text::utf8::Unit decoded = text::utf8::decode_at(text, offset);
    if (!decoded.valid) {
      text::utf8::append(out, text::utf8::kReplacementCharacter);
    } else if (is_reserved_character(decoded.code_point)) {
      out.push_back('_');
    } else {
      out.append(text.substr(offset, decoded.length));
    }
    offset += decoded.length;
  }
  return out;
}

std::string_view remove_trailing(std::string_view text, std::string_view characters) {
  while (!text.empty() && characters.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}

// REQUIRES: well-formed UTF-8 longer than kMaxNameBytes.
std::string_view cut_to_limit(std::string_view text) {
  std::size_t cut = kMaxNameBytes;
  while (cut > 0 && text::utf8::is_continuation_byte(text[cut])) --cut;
  return remove_trailing(text.substr(0, cut), ". ");
}

bool is_reserved_device_name(std::string_view name) {
  const std::string stem = text::to_upper_ascii(name.substr(0, name.find('.')));
  for (std::string_view device : kReservedDeviceNames) {
    if (stem == device) return true;
  }
  return false;
}

}  // namespace

std::string sanitize_file_name(std::string_view text) {
  const std::string replaced = replace_reserved_characters(text);
  std::string_view name = text::trim_white_space(replaced);
  name = text::trim_white_space(remove_trailing(name, "."));
  if (name.size() > kMaxNameBytes) name = cut_to_limit(name);

  if (name.empty() || is_reserved_device_name(name)) {
    std::string guarded = "_";
    guarded.append(name);
    return guarded;
  }
  std::string safe(name);
  // A leading dot hides the file or folder in most file managers and shells ("../x" would
  // otherwise come out as ".._x"); "." and ".." themselves end up here as well.
  if (safe.front() == '.') safe.front() = '_';
  return safe;
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t offset = 0;
  for (std::size_t taken = 0; taken < count && offset < text.size(); ++taken) {
    offset += text::utf8::decode_at(text, offset).length;
  }
  return std::string(text.substr(0, std::min(offset, text.size())));
}

std::string cut_folder_name(std::string_view safe_name, std::size_t count) {
  return std::string(remove_trailing(first_characters(safe_name, count), ". "));
}

std::filesystem::path folder_output_dir(const std::filesystem::path& base, std::span<const std::string> names) {
  std::filesystem::path folder = base;
  for (const std::string& name : names) folder /= path_from_utf8(sanitize_file_name(name));
  return folder;
}

std::filesystem::path path_from_utf8(std::string_view text) {
  std::u8string units;
  units.reserve(text.size());
  for (char c : text) units.push_back(static_cast<char8_t>(c));
  return std::filesystem::path(units);
}

}  // namespace archive
