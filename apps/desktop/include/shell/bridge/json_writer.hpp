// json_writer.hpp - the one compact JSON writer behind every text the bridge sends to the page.
//
// Values go straight into one growing buffer, in the order the caller writes them: no tree of
// values is built, so an HTML body of megabytes is copied once, escaped on the way. The writer
// keeps only one flag (whether the next token needs a ","), which is enough because every
// container it opens is closed by the same caller before that caller writes on.
//
// The text it makes is compact (no blank anywhere between tokens), and its strings follow one
// escape table: the quotation mark and the backslash after a backslash; U+0008, U+0009, U+000A,
// U+000C and U+000D as \b \t \n \f \r; every other character below U+0020 as \u00 and two
// lower-case hexadecimal digits; everything else, "/", U+007F and all non-ASCII characters
// included, as its UTF-8 bytes. Texts from an archive can still hold ill-formed UTF-8: each
// ill-formed unit is written as U+FFFD, so the output is always valid JSON in valid UTF-8.
//
//   shell::JsonWriter out;
//   out.begin_object();
//   out.key("total");
//   out.unsigned_number(page.total);
//   out.end_object();
//   std::string text = std::move(out).take();
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

/// Room the buffer starts with; it grows as the text needs.
inline constexpr std::size_t kJsonInitialCapacity = 128;

class JsonWriter {
 public:
  JsonWriter();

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

  /// The text written so far. The writer is spent afterwards.
  [[nodiscard]] std::string take() && { return std::move(buffer_); }

 private:
  void separate();
  template <typename Integer>
  void integer(Integer value);

  std::string buffer_;
  bool needs_comma_ = false;
};

/// `text` as one JSON string by the writer's rules (the refusals of unreadable arguments).
[[nodiscard]] std::string json_string(std::string_view text);

/// The shortest decimal text that reads back as the finite `value`: plain digits from 1e-6 up to
/// 1e21, an exponent outside that range, and ".0" added to a whole number (50.0, 0.0, 0.25,
/// 1e+300, 1.5e-07). REQUIRES: finite.
[[nodiscard]] std::string shortest_double(double value);

}  // namespace shell
