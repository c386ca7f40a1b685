// json_writer.cpp - the writer's separators and layouts, the string escape table, numbers.
#include "text/json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "text/utf8.hpp"

namespace text {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

// The escape of one byte below 0x80, or an empty view when the byte stands for itself.
std::string_view ascii_escape(unsigned char byte, std::array<char, 6>& scratch) {
  switch (byte) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      break;
  }
  if (byte >= 0x20) return {};
  scratch = {'\\', 'u', '0', '0', kHexDigits[byte >> 4U], kHexDigits[byte & 0x0FU]};
  return {scratch.data(), scratch.size()};
}

}  // namespace

// Runs of bytes that stand for themselves are copied whole: a body of megabytes is mostly one run.
void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::array<char, 6> scratch{};
  std::size_t run_start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') {
      ++pos;  // most of any text: kept as it is
      continue;
    }
    if (byte < 0x80) {
      const std::string_view escape = ascii_escape(byte, scratch);
      if (escape.empty()) {
        ++pos;
        continue;
      }
      out.append(text.substr(run_start, pos - run_start));
      out.append(escape);
      run_start = ++pos;
      continue;
    }
    const utf8::Unit unit = utf8::decode_at(text, pos);
    if (unit.valid) {
      pos += unit.length;
      continue;
    }
    out.append(text.substr(run_start, pos - run_start));
    utf8::append(out, utf8::kReplacementCharacter);
    pos += unit.length;
    run_start = pos;
  }
  out.append(text.substr(run_start));
  out.push_back('"');
}

JsonWriter::JsonWriter(JsonLayout layout) : layout_(layout) { buffer_.reserve(kJsonInitialCapacity); }

void JsonWriter::new_line(std::size_t depth) {
  buffer_.push_back('\n');
  buffer_.append(depth * 2, ' ');
}

// The compact layout needs only the comma; the indented one starts each entry on a line of its
// own, except a member's value, which follows its key.
void JsonWriter::before_value() {
  if (needs_comma_) buffer_.push_back(',');
  if (layout_ == JsonLayout::Indented) indent_entry();
}

void JsonWriter::indent_entry() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ > 0) new_line(depth_);
}

void JsonWriter::open(char bracket) {
  before_value();
  buffer_.push_back(bracket);
  ++depth_;
  needs_comma_ = false;
}

void JsonWriter::close(char bracket) {
  if (depth_ > 0) --depth_;
  if (layout_ == JsonLayout::Indented && needs_comma_) new_line(depth_);
  buffer_.push_back(bracket);
  needs_comma_ = true;
}

void JsonWriter::begin_object() { open('{'); }

void JsonWriter::end_object() { close('}'); }

void JsonWriter::begin_array() { open('['); }

void JsonWriter::end_array() { close(']'); }

void JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(buffer_, name);
  if (layout_ == JsonLayout::Indented) {
    buffer_.append(": ");
    after_key_ = true;
  } else {
    buffer_.push_back(':');
  }
  needs_comma_ = false;
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(buffer_, text);
  needs_comma_ = true;
}

void JsonWriter::unsigned_number(std::uint64_t value) { integer(value); }

void JsonWriter::signed_number(std::int64_t value) { integer(value); }

template <typename Integer>
void JsonWriter::integer(Integer value) {
  before_value();
  // 20 digits and a sign at the most.
  std::array<char, 24> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  buffer_.append(digits.data(), result.ptr);
  needs_comma_ = true;
}

void JsonWriter::fraction(double value) {
  if (!std::isfinite(value)) {
    null();
    return;
  }
  before_value();
  buffer_.append(shortest_double(value));
  needs_comma_ = true;
}

void JsonWriter::boolean(bool value) {
  before_value();
  buffer_.append(value ? "true" : "false");
  needs_comma_ = true;
}

void JsonWriter::null() {
  before_value();
  buffer_.append("null");
  needs_comma_ = true;
}

void JsonWriter::optional_string(const std::optional<std::string>& text) {
  if (text) {
    string(*text);
  } else {
    null();
  }
}

void JsonWriter::optional_unsigned(const std::optional<std::uint64_t>& value) {
  if (value) {
    unsigned_number(*value);
  } else {
    null();
  }
}

void JsonWriter::optional_boolean(const std::optional<bool>& value) {
  if (value) {
    boolean(*value);
  } else {
    null();
  }
}

void JsonWriter::string_array(std::span<const std::string> texts) {
  begin_array();
  for (const std::string& text : texts) string(text);
  end_array();
}

void JsonWriter::unsigned_array(std::span<const std::uint64_t> values) {
  begin_array();
  for (const std::uint64_t value : values) unsigned_number(value);
  end_array();
}

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_json_string(out, text);
  return out;
}

std::string shortest_double(double value) {
  // Plain digits between 1e-6 and 1e21, an exponent outside, as the page's own number printing
  // does; either way the fewest digits that read back as `value`. At most 40 characters.
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
  std::array<char, 64> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  if (result.ec != std::errc{}) return "0.0";  // unreachable for a finite value in this room
  std::string text(digits.data(), result.ptr);
  if (text.find_first_of(".e") == std::string::npos) text.append(".0");
  return text;
}

}  // namespace text
