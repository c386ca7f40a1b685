// json_writer.hpp - the one JSON writer: every reply the shell sends to the page and every file of
// the export ledger.
//
// Values go straight into one growing buffer, in the order the caller writes them: no tree of
// values is built, so an HTML body of megabytes is copied once, escaped on the way. The writer
// keeps only two flags (whether the next token needs a ",", and whether a key has just been
// written) and the depth, which is enough because every container it opens is closed by the same
// caller before that caller writes on; nothing it keeps grows with the depth.
//
// Two layouts. Compact has no blank anywhere between tokens. Indented puts each member and
// element on a line of its own, two spaces per level, writes `"key": value` and leaves empty
// containers as {} and []. They are the texts Python's json.dumps gives with
// separators=(',', ':') and with indent=2, each with ensure_ascii=False.
//
// Strings follow one escape table: the quotation mark and the backslash after a backslash;
// U+0008, U+0009, U+000A, U+000C and U+000D as \b \t \n \f \r; every other character below
// U+0020 as \u00 and two lower-case hexadecimal digits; everything else, "/", U+007F, U+2028,
// U+2029 and all other non-ASCII characters included, as its UTF-8 bytes. Texts from an archive
// can still hold ill-formed UTF-8: each ill-formed unit is written as U+FFFD, so the output is
// always valid JSON in valid UTF-8.
//
//   text::JsonWriter out;
//   out.begin_object();
//   out.member("total", page.total);
//   out.member("query", page.query);
//   out.end_object();
//   std::string reply = std::move(out).take();
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace text {

/// Room the buffer starts with; it grows as the text needs.
inline constexpr std::size_t kJsonInitialCapacity = 128;

enum class JsonLayout { Compact, Indented };

class JsonWriter {
 public:
  explicit JsonWriter(JsonLayout layout = JsonLayout::Compact);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  /// A member's key and the ":" after it. REQUIRES: inside an object, before its value.
  void key(std::string_view name);

  void string(std::string_view text);
  void unsigned_number(std::uint64_t value);
  void signed_number(std::int64_t value);
  /// The shortest text that reads back as `value`, with ".0" added to a whole number;
  /// `null` for an infinite or not-a-number value (which JSON cannot hold).
  void fraction(double value);
  void boolean(bool value);
  void null();

  void optional_string(const std::optional<std::string>& text);
  void optional_unsigned(const std::optional<std::uint64_t>& value);
  void optional_boolean(const std::optional<bool>& value);
  /// An array of strings, `[]` when empty.
  void string_array(std::span<const std::string> texts);
  void unsigned_array(std::span<const std::uint64_t> values);

  /// One member: `key(name)` and the value by its type. Integers keep their sign (an unsigned
  /// type is written as unsigned_number, a signed one as signed_number), a bool is only ever a
  /// boolean (a pointer or a string literal never becomes one), and `nullptr` is null.
  void member(std::string_view name, std::string_view text) {
    key(name);
    string(text);
  }
  void member(std::string_view name, const char* text) { member(name, std::string_view(text)); }
  void member(std::string_view name, const std::string& text) { member(name, std::string_view(text)); }
  template <std::same_as<bool> Bool>
  void member(std::string_view name, Bool value) {
    key(name);
    boolean(value);
  }
  template <std::unsigned_integral Unsigned>
  requires(!std::same_as<Unsigned, bool>) void member(std::string_view name, Unsigned value) {
    key(name);
    unsigned_number(value);
  }
  template <std::signed_integral Signed>
  void member(std::string_view name, Signed value) {
    key(name);
    signed_number(value);
  }
  void member(std::string_view name, double value) {
    key(name);
    fraction(value);
  }
  void member(std::string_view name, std::nullptr_t) {
    key(name);
    null();
  }
  void member(std::string_view name, const std::optional<std::string>& text) {
    key(name);
    optional_string(text);
  }
  void member(std::string_view name, const std::optional<std::uint64_t>& value) {
    key(name);
    optional_unsigned(value);
  }
  void member(std::string_view name, const std::optional<bool>& value) {
    key(name);
    optional_boolean(value);
  }

  /// The text written so far. The writer is spent afterwards.
  [[nodiscard]] std::string take() && { return std::move(buffer_); }

 private:
  void before_value();
  void indent_entry();
  void open(char bracket);
  void close(char bracket);
  void new_line(std::size_t depth);
  template <typename Integer>
  void integer(Integer value);

  std::string buffer_;
  JsonLayout layout_;
  std::size_t depth_ = 0;     // containers open
  bool needs_comma_ = false;  // a value has been written in the innermost container
  bool after_key_ = false;    // the next value is a member's, on its key's line
};

/// Appends `text` as one JSON string by the writer's escape table.
void append_json_string(std::string& out, std::string_view text);

/// `text` as one JSON string by the writer's escape table.
[[nodiscard]] std::string json_string(std::string_view text);

/// The shortest decimal text that reads back as the finite `value`: plain digits from 1e-6 up to
/// 1e21, an exponent outside that range, and ".0" added to a whole number (50.0, 0.0, 0.25,
/// 1e+300, 1.5e-07). REQUIRES: finite.
[[nodiscard]] std::string shortest_double(double value);

}  // namespace text
