// text_test_support.hpp - helpers of the text decoding tests: hex input, expected text by code
// points, readable failure output, tables of decoding cases, and a reader for the WHATWG index
// data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "text/encoding.hpp"
#include "text/utf8.hpp"

namespace text_test {

/// Bytes from hexadecimal text such as "63 61 66 E9" (blanks are optional).
inline std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (const char c : text) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (value < 0) continue;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
      high = -1;
    }
  }
  return bytes;
}

/// UTF-8 text from code points, through text::utf8::append. The decoders write UTF-8 with code of
/// their own (utf8_out.hpp), so the expected texts are not made by the code under test, and every
/// case checks the two encoders against each other.
inline std::string utf8(std::initializer_list<char32_t> code_points) {
  std::string out;
  for (const char32_t cp : code_points) text::utf8::append(out, cp);
  return out;
}

/// The code points of UTF-8 text; nullopt when it is not well-formed UTF-8 of scalar values.
inline std::optional<std::vector<char32_t>> code_points(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if (b < 0x80) {
      length = 1;
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      cp = b & 0x1Fu;
      min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      cp = b & 0x0Fu;
      min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      cp = b & 0x07u;
      min = 0x10000;
    } else {
      return std::nullopt;
    }
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(static_cast<char32_t>(cp));
    i += length;
  }
  return out;
}

/// Text as a list of code points, "U+0041 U+FFFD", for failure messages.
inline std::string show(std::string_view text) {
  const auto cps = code_points(text);
  if (!cps) return "<ill-formed UTF-8>";
  std::ostringstream out;
  out << '[';
  for (std::size_t i = 0; i < cps->size(); ++i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%sU+%04X", i == 0 ? "" : " ", static_cast<unsigned>((*cps)[i]));
    out << buffer;
  }
  out << ']';
  return out.str();
}

/// U+FFFD, short for the tables of cases.
inline constexpr char32_t R = 0xFFFD;

/// Checks that `input` (hex) decodes to `text`, lossy or not, showing code points on failure.
inline void expect_decoded(text::Encoding encoding, const char* input, const std::string& text, bool lossy) {
  const auto got = text::decode(hex(input), encoding);
  EXPECT_EQ(got.text, text) << show(got.text) << " expected " << show(text);
  EXPECT_EQ(got.lossy, lossy);
}

/// One decoding case of one encoding: what it tries, the input (hex) and the expected result.
struct DecodeCase {
  const char* note;
  const char* input;
  std::string text;
  bool lossy;
};

/// Checks every case with the encoding's decoder; a failure names the encoding and the case.
inline void run_cases(text::Encoding encoding, const std::vector<DecodeCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(text::encoding_name(encoding)) + ": " + c.note + " [" + c.input + "]");
    expect_decoded(encoding, c.input, c.text, c.lossy);
  }
}

/// The WHATWG indexes of encoding-indexes.js (libjs-text-encoding), read independently of the
/// library's generator: index name to code points by pointer (-1 for null). gb18030-ranges is
/// flattened into pairs (pointer, code point, pointer, code point, ...).
class IndexData {
 public:
  static const IndexData& instance() {
    static const IndexData data;
    return data;
  }

  [[nodiscard]] bool loaded() const { return !indexes_.empty(); }
  [[nodiscard]] const std::string& path() const { return path_; }

  [[nodiscard]] const std::vector<long>& index(const std::string& name) const {
    static const std::vector<long> empty;
    const auto it = indexes_.find(name);
    return it == indexes_.end() ? empty : it->second;
  }

 private:
  IndexData() {
#ifdef TEXT_INDEXES_JS
    path_ = TEXT_INDEXES_JS;
#else
    path_ = "/usr/share/javascript/text-encoding/encoding-indexes.js";
#endif
    std::ifstream file(path_, std::ios::binary);
    if (!file) return;
    std::stringstream buffer;
    buffer << file.rdbuf();
    parse(buffer.str());
  }

  // The file is `... global["encoding-indexes"] = { "name": [values], ... }; ...`, values being
  // numbers, null or (for gb18030-ranges) two-number arrays.
  void parse(const std::string& text) {
    std::size_t pos = text.find("global[\"encoding-indexes\"]");
    if (pos == std::string::npos) return;
    pos = text.find('{', pos);
    while (pos != std::string::npos) {
      const std::size_t name_start = text.find('"', pos);
      if (name_start == std::string::npos) break;
      const std::size_t name_end = text.find('"', name_start + 1);
      if (name_end == std::string::npos) break;
      const std::string name = text.substr(name_start + 1, name_end - name_start - 1);
      std::size_t i = text.find('[', name_end);
      if (i == std::string::npos) break;
      ++i;
      std::vector<long> values;
      int depth = 1;
      while (i < text.size() && depth > 0) {
        const char c = text[i];
        if (c == '[') {
          ++depth;
          ++i;
        } else if (c == ']') {
          --depth;
          ++i;
        } else if (c == 'n') {  // null
          values.push_back(-1);
          i += 4;
        } else if (c >= '0' && c <= '9') {
          long value = 0;
          while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            ++i;
          }
          values.push_back(value);
        } else {
          ++i;
        }
      }
      indexes_[name] = std::move(values);
      const std::size_t next = text.find_first_not_of(" \t\r\n", i);
      if (next == std::string::npos || text[next] != ',') break;
      pos = next + 1;
    }
  }

  std::string path_;
  std::map<std::string, std::vector<long>> indexes_;
};

}  // namespace text_test
