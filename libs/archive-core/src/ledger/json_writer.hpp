// json_writer.hpp - the byte-exact JSON text of the ledger files and the export report.
//
// Two layouts: compact (no whitespace at all, one JSON Lines record) and pretty (members and
// elements on lines of their own, two spaces per level, "key": value, empty containers as
// {} and []). Both are what Python's json.dumps gives with separators=(',', ':') and with
// indent=2, each with ensure_ascii=False. The writer only appends to a caller's string and
// cannot fail; the caller keeps the calls balanced (the ledger's shapes are fixed and shallow).
//
//   std::string line;
//   JsonWriter json(line, JsonLayout::Compact);
//   json.begin_object(); json.key("nid"); json.unsigned_value(42); json.end_object();
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

enum class JsonLayout { Compact, Pretty };

/// Appends `text` as a JSON string: quote and backslash escaped, \b \t \n \f \r by name,
/// other characters below U+0020 as \u00xx (lower-case hex), everything else as its UTF-8
/// bytes, the solidus unescaped. Bytes that are not well-formed UTF-8 become U+FFFD, so the
/// output is always valid JSON text.
void append_json_string(std::string& out, std::string_view text);

class JsonWriter {
 public:
  JsonWriter(std::string& out, JsonLayout layout) : out_(out), layout_(layout) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  /// Starts a member of the innermost object; the next value call gives its value.
  void key(std::string_view name);

  void string_value(std::string_view text);
  void unsigned_value(std::uint64_t value);
  void signed_value(std::int64_t value);
  void bool_value(bool value);
  void null_value();

 private:
  void before_value();
  void start_entry();
  void open(char bracket);
  void close(char bracket);
  void new_line(std::size_t depth);

  std::string& out_;
  JsonLayout layout_;
  std::vector<bool> has_entries_;  // one per open container: has it written an entry yet?
  bool value_follows_key_ = false;
};

}  // namespace archive
