// name_debug_form_test.cpp - Some("…") / None and the escapes of attachment names.
#include "archive/ledger/name_debug_form.hpp"

#include <gtest/gtest.h>

namespace archive {
namespace {

// A missing name gives a bare None, while an empty one gives Some with empty quotes, so the two
// stay distinct.
TEST(NameDebugForm, EscapesWhatCannotBeShown) {
  EXPECT_EQ(name_debug_form(std::nullopt), "None");
  const struct {
    const char* what;
    // A std::string rather than a char pointer, because one name holds a NUL and is built with its
    // length of 4.
    std::string name;
    // Escapes carry the code point in lower-case hex without padding, not the UTF-8 bytes: CD B8
    // decodes to 0x340 + 0x38 = 0x378. Some literals are split before a "b", which would otherwise
    // be read as another hex digit.
    std::string inner;  // between Some(" and ")
  } cases[] = {
      {"plain", "a.bin", "a.bin"},
      {"empty", "", ""},
      {"backslash and quote", "C:\\x \"y\"", "C:\\\\x \\\"y\\\""},
      {"single quote kept", "it's", "it's"},
      {"named escapes", std::string("\t\r\n\0", 4), "\\t\\r\\n\\0"},
      {"other control", "\x1b\x7f", "\\u{1b}\\u{7f}"},
      {"C1 control", "\xc2\x85", "\\u{85}"},
      {"combining acute (Grapheme_Extend)", "e\xcc\x81", "e\\u{301}"},
      {"zero-width joiner is Cf",
       "a\xe2\x80\x8d"
       "b",
       "a\\u{200d}b"},
      {"soft hyphen is Cf", "\xc2\xad", "\\u{ad}"},
      {"no-break space is Zs",
       "a\xc2\xa0"
       "b",
       "a\\u{a0}b"},
      {"space kept", "a b", "a b"},
      {"line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9", "\\u{2028}\\u{2029}"},
      {"private use", "\xee\x80\x80", "\\u{e000}"},
      {"unassigned", "\xcd\xb8", "\\u{378}"},
      {"non-ASCII letters kept", "r\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
       "r\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
      {"outside the BMP kept", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"variation selector (Grapheme_Extend)", "\xe2\x9d\xa4\xef\xb8\x8f", "\xe2\x9d\xa4\\u{fe0f}"},
      {"invalid byte shown as U+FFFD", "a\xff", "a\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the inner text is listed above; the frame is added here.
    EXPECT_EQ(name_debug_form(c.name), "Some(\"" + c.inner + "\")");
  }
}

}  // namespace
}  // namespace archive
