// json_writer.cpp - string escaping and the two layouts of the JSON writer.
#include "ledger/json_writer.hpp"

#include <fmt/core.h>

#include "text/utf8.hpp"

namespace archive {

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

void append_escaped_control(std::string& out, unsigned char c) {
  switch (c) {
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      out += "\\u00";
      out.push_back(kHexDigits[c >> 4U]);
      out.push_back(kHexDigits[c & 0x0FU]);
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (std::size_t offset = 0; offset < text.size();) {
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (byte < 0x80U) {
      if (byte == '"') {
        out += "\\\"";
      } else if (byte == '\\') {
        out += "\\\\";
      } else if (byte < 0x20U) {
        append_escaped_control(out, byte);
      } else {
        out.push_back(static_cast<char>(byte));
      }
      ++offset;
      continue;
    }
    const text::utf8::Unit decoded = text::utf8::decode_at(text, offset);
    if (decoded.valid) {
      out.append(text.substr(offset, decoded.length));
    } else {
      text::utf8::append(out, text::utf8::kReplacementCharacter);
    }
    offset += decoded.length;
  }
  out.push_back('"');
}

void JsonWriter::new_line(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

void JsonWriter::start_entry() {
  if (has_entries_.empty()) return;  // the top-level value
  if (has_entries_.back()) out_.push_back(',');
  has_entries_.back() = true;
  if (layout_ == JsonLayout::Pretty) new_line(has_entries_.size());
}

void JsonWriter::before_value() {
  if (value_follows_key_) {
    value_follows_key_ = false;
    return;
  }
  start_entry();  // an array element
}

void JsonWriter::key(std::string_view name) {
  start_entry();
  append_json_string(out_, name);
  out_ += layout_ == JsonLayout::Pretty ? ": " : ":";
  value_follows_key_ = true;
}

void JsonWriter::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  has_entries_.push_back(false);
}

void JsonWriter::close(char bracket) {
  const bool had_entries = !has_entries_.empty() && has_entries_.back();
  if (!has_entries_.empty()) has_entries_.pop_back();
  if (had_entries && layout_ == JsonLayout::Pretty) new_line(has_entries_.size());
  out_.push_back(bracket);
}

void JsonWriter::string_value(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

void JsonWriter::unsigned_value(std::uint64_t value) {
  before_value();
  out_ += fmt::format("{}", value);
}

void JsonWriter::signed_value(std::int64_t value) {
  before_value();
  out_ += fmt::format("{}", value);
}

void JsonWriter::bool_value(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::null_value() {
  before_value();
  out_ += "null";
}

}  // namespace archive
