// installation_record.cpp - the lenient reading of "installation.json" and its rewriting.
#include "service/usage/installation_record.hpp"

#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "usage/install_id.hpp"

namespace service {
namespace {

constexpr std::string_view kFileName = "installation.json";
constexpr std::string_view kTemporaryName = "installation.json.tmp";
constexpr std::string_view kIdKey = "\"install_id\"";
constexpr std::string_view kCountKey = "\"launch_count\"";
// The file holds two short values; anything larger was not written by us and is not read,
// so a planted file can never make the start-up read unbounded.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

/// The whole file when it can be read, is no larger than kMaxFileBytes and is UTF-8.
std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(kMaxFileBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return std::nullopt;
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got > kMaxFileBytes) return std::nullopt;
  bytes.resize(got);
  if (!text::utf8::is_valid(bytes)) return std::nullopt;
  return bytes;
}

/// The offset just past the first colon after the first occurrence of `key`, with the white
/// space after the colon skipped; absent when the key or the colon is missing.
std::optional<std::size_t> value_start(std::string_view text, std::string_view key) noexcept {
  const std::size_t key_at = text.find(key);
  if (key_at == std::string_view::npos) return std::nullopt;
  std::size_t at = text.find(':', key_at + key.size());
  if (at == std::string_view::npos) return std::nullopt;
  ++at;
  while (at < text.size()) {
    const text::utf8::Unit unit = text::utf8::decode_at(text, at);
    if (!unit.valid || !text::is_white_space(unit.code_point)) break;
    at += unit.length;
  }
  return at;
}

/// The id: the text between the double quotation mark that opens the value and the next one.
/// The file is written with the id as an escaped JSON string, so a value that reads as one
/// (escapes and all) is decoded, which keeps an id with a quote or backslash stable across
/// launches; anything else is taken raw, up to the next quotation mark.
std::optional<std::string> read_id(std::string_view text) {
  const auto at = value_start(text, kIdKey);
  if (!at || *at >= text.size() || text[*at] != '"') return std::nullopt;
  std::size_t end = *at + 1;
  while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? std::size_t{2} : std::size_t{1};
  if (end < text.size()) {
    const auto decoded = nlohmann::json::parse(text.substr(*at, end - *at + 1), nullptr, false);
    if (decoded.is_string()) return decoded.get<std::string>();
  }
  const std::size_t close = text.find('"', *at + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(*at + 1, close - *at - 1));
}

/// The run of ASCII digits of the count as a number: 0 when there are none or the value is
/// too large, absent when the key or its colon is missing.
std::optional<std::uint64_t> read_count(std::string_view text) noexcept {
  const auto at = value_start(text, kCountKey);
  if (!at) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = *at; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

std::uint64_t plus_one_saturating(std::uint64_t value) noexcept {
  return value == std::numeric_limits<std::uint64_t>::max() ? value : value + 1;
}

InstallationRecord fresh_record() { return InstallationRecord{new_install_id(), 1, true}; }

InstallationRecord record_from(const std::optional<std::string>& text) {
  if (!text) return fresh_record();
  std::optional<std::string> id = read_id(*text);
  if (!id) return fresh_record();
  const std::optional<std::uint64_t> count = read_count(*text);
  return InstallationRecord{std::move(*id), count ? plus_one_saturating(*count) : 1, false};
}

/// Writes the record through the temporary file; every failure is ignored, and a failed
/// write leaves the temporary file in place.
void write_back(const std::filesystem::path& data_dir, const InstallationRecord& record) {
  std::error_code ignored;
  std::filesystem::create_directories(data_dir, ignored);
  const std::filesystem::path temporary = data_dir / kTemporaryName;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return;
    const std::string contents = installation_file_text(record);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.close();
    if (!out) return;
  }
  std::filesystem::rename(temporary, data_dir / kFileName, ignored);
}

}  // namespace

std::string installation_file_text(const InstallationRecord& record) {
  // Written as a JSON string so that an id read from a hand-edited file, which may hold a
  // backslash or a control character, still gives a valid file; a plain id is written as it is.
  const std::string id =
      nlohmann::json(record.install_id).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return fmt::format("{{\n  \"install_id\": {},\n  \"launch_count\": {}\n}}\n", id, record.launch_count);
}

InstallationRecord load_installation_record(const std::optional<std::filesystem::path>& data_dir) {
  if (!data_dir) return fresh_record();
  InstallationRecord record = record_from(read_text(*data_dir / kFileName));
  write_back(*data_dir, record);
  return record;
}

}  // namespace service
