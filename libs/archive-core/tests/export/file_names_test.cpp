// file_names_test.cpp - sanitize_file_name and folder_output_dir.
#include "archive/export/file_names.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace archive {
namespace {

struct NameCase {
  const char* what;
  std::string input;
  std::string expected;
};

// Uses EXPECT rather than ASSERT, so one wrong name does not keep the rest of the table from being
// checked.
void expect_names(const std::vector<NameCase>& cases) {
  for (const NameCase& c : cases) {
    // All the cases fail on the same line below, so the trace is what tells which one it was.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sanitize_file_name(c.input), c.expected);
  }
}

TEST(SanitizeFileName, GivesTheExpectedName) {
  // The rows pin the order of the steps. Controls are replaced before white space is trimmed, so
  // "\tname\n" gives "_name_". Trailing dots go once and the space before them next, so "x. ."
  // becomes "x. " and then "x.", which keeps its dot. Literals such as "\x7f" are split because a
  // hex escape would swallow a following "b" as another digit.
  const std::vector<NameCase> cases = {
      {"only spaces", "   ", "_"},
      {"only dots", "...", "_"},
      {"empty", "", "_"},
      {"one dot", ".", "_"},
      {"two dots", "..", "_"},
      {"dot space dot", ". .", "_"},
      {"plain", "Quarterly report", "Quarterly report"},
      {"reserved characters", "a\"b*c/d:e<f>g?h\\i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"subject with colon slash question", "Re: Q3/Q4 plan?", "Re_ Q3_Q4 plan_"},
      {"tab and line feed at the ends", "\tname\n", "_name_"},
      {"tab inside", "a\tb", "a_b"},
      {"DEL and C1 controls",
       "a\x7f"
       "b\xc2\x85"
       "c\xc2\x9f",
       "a_b_c_"},
      {"unicode white space trimmed", " \xc2\xa0x\xe3\x80\x80 ", "x"},
      {"trailing dots removed once", "x. .", "x."},
      {"trailing dots", "name...", "name"},
      {"outside the BMP kept", "\xf0\x9f\x98\x80 smile", "\xf0\x9f\x98\x80 smile"},
      {"invalid byte becomes U+FFFD",
       "a\xff"
       "b",
       "a\xef\xbf\xbd"
       "b"},
      {"truncated sequence becomes one U+FFFD", "a\xe2\x82", "a\xef\xbf\xbd"},
      {"device nul", "nul", "_nul"},
      {"device Con", "Con", "_Con"},
      {"device with extension", "com1.txt", "_com1.txt"},
      {"device with two extensions", "LPT9.tar.gz", "_LPT9.tar.gz"},
      {"device with superscript", "com\xc2\xb9", "_com\xc2\xb9"},
      {"device CONIN$", "conin$", "_conin$"},
      {"not a device: console", "console", "console"},
      {"not a device: COM10", "COM10", "COM10"},
      {"not a device: LPT", "LPT", "LPT"},
      {"not a device: NUL_", "NUL_", "NUL_"},
      {"not a device: superscript four", "COM\xe2\x81\xb4", "COM\xe2\x81\xb4"},
      {"device after trimming", "  aux. ", "_aux"},
  };
  expect_names(cases);
}

// Characters that hide others or reorder what is shown become "_" like controls, and no name
// comes out hidden; the neighbours of every replaced range are kept.
TEST(SanitizeFileName, ReplacesInvisibleCharactersAndLeadingDots) {
  // Only the first dot of a name is replaced: "../../escape.txt" turns into ".._.._escape.txt" by
  // its slashes, then into "_._.._escape.txt". The device check sees the name after that, so
  // ".con" gives "_con" and not a second underscore. Length is counted on the replaced text:
  // U+200B takes three bytes going in but one as "_", which leaves room for 99 letters.
  const std::vector<NameCase> cases = {
      {"right-to-left override", "x\u202Egnp.exe", "x_gnp.exe"},
      {"zero-width space and joiner", "a\u200Bb\u200Dc", "a_b_c"},
      {"marks at the ends of U+200B..U+200F", "\u200B\u200E\u200Fz", "___z"},
      {"embeddings and overrides U+202A..U+202E", "\u202Aa\u202Bb\u202Cc\u202Dd\u202E", "_a_b_c_d_"},
      {"invisible operators U+2060..U+2064", "w\u2060\u2061\u2062\u2063\u2064", "w_____"},
      {"isolates U+2066..U+2069", "\u2066i\u2067j\u2068k\u2069", "_i_j_k_"},
      {"byte order mark", "\uFEFFname.txt", "_name.txt"},
      {"neighbours kept", "\u2010\u2029\u2065\u206A\uFEFE\uFF01", "\u2010\u2029\u2065\u206A\uFEFE\uFF01"},
      {"hair space is white space", "a\u200Ab", "a\u200Ab"},
      {"climbing path", "../../escape.txt", "_._.._escape.txt"},
      {"hidden file", ".profile", "_profile"},
      {"dot after trimming", "  .env ", "_env"},
      {"a replaced character counts in the length", "\u200B" + std::string(120, 'a'), "_" + std::string(99, 'a')},
      {"dot then device name", ".con", "_con"},
      {"device name keeps its own guard", "nul.txt", "_nul.txt"},
      {"dot inside kept", "a.b", "a.b"},
  };
  expect_names(cases);
}

TEST(SanitizeFileName, CutsLongNamesAtACharacterBoundary) {
  std::string euros;
  for (int i = 0; i < 50; ++i) euros += "\xe2\x82\xac";  // 150 bytes, 3 per character
  // The limit is 100 bytes, but 33 characters fill 99 and the next would end at 102, so the cut
  // falls back to 99.
  EXPECT_EQ(sanitize_file_name(euros), euros.substr(0, 99));

  const std::string a_then_euros = "a" + euros;  // boundaries at 1 + 3k: 100 is one
  EXPECT_EQ(sanitize_file_name(a_then_euros), a_then_euros.substr(0, 100));

  // The cut at 100 bytes leaves " . " at the end, so trimming has to follow the cut; otherwise the
  // name would end in a space and a dot.
  const std::string dots_at_cut = std::string(97, 'a') + " . " + std::string(10, 'b');
  EXPECT_EQ(sanitize_file_name(dots_at_cut), std::string(97, 'a'));

  // The limit is inclusive: a name of just 100 bytes is not shortened.
  const std::string exactly_100(100, 'z');
  EXPECT_EQ(sanitize_file_name(exactly_100), exactly_100);

  // The underscore that guards a device name is added after the cut, so such a name may reach 101
  // bytes, one more than the others.
  const std::string long_device = "nul." + std::string(200, 'x');
  const std::string sanitized = sanitize_file_name(long_device);
  EXPECT_EQ(sanitized.size(), 101U);
  EXPECT_EQ(sanitized, "_" + long_device.substr(0, 100));
}

// Whatever the bytes, the result is one non-empty component without reserved characters,
// at most 101 bytes, and never starting with a dot.
TEST(SanitizeFileName, AnyBytesGiveASafeComponent) {
  // The fixed seed gives the same inputs on each run with the same library, so a failure can be
  // repeated.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  // Sizes from 0 to 300 take in the empty name and names well past the cut.
  std::uniform_int_distribution<int> length(0, 300);
  for (int round = 0; round < 3000; ++round) {
    std::string input;
    const int size = length(random);
    for (int i = 0; i < size; ++i) {
      // Bias towards the interesting bytes: dots, spaces, reserved ASCII.
      const int pick = byte(random);
      // About one byte in six (40 of 256 draws) comes from the six characters listed; the others
      // are drawn anew over the full range, which yields plenty of malformed UTF-8.
      input.push_back(pick < 40 ? ". \t:/\\"[pick % 6] : static_cast<char>(byte(random)));
    }
    const std::string name = sanitize_file_name(input);
    // This has to stop the test, because front() below is undefined on an empty string.
    ASSERT_FALSE(name.empty());
    ASSERT_LE(name.size(), 101U);
    ASSERT_NE(name.front(), '.') << name;
    for (char c : name) {
      // Where char is signed, bytes of UTF-8 sequences from 0x80 up would be negative; the cast
      // compares them as 128 to 255.
      const auto u = static_cast<unsigned char>(c);
      ASSERT_GE(u, 0x20U) << "control byte in " << name;
      ASSERT_EQ(std::string_view("\"*/:<>?\\|").find(c), std::string_view::npos) << name;
    }
  }
}

TEST(FolderOutputDir, JoinsSanitizedComponentsUnderTheBase) {
  const std::filesystem::path base = "/exports/run";
  // With no names the base comes back unchanged, without a "_" component added.
  EXPECT_EQ(folder_output_dir(base, {}), base);

  const std::vector<std::string> names = {"Inbox", "a/b", "..", "con", "../../etc", ".git", "\u202Eflow"};
  const std::filesystem::path folder = folder_output_dir(base, names);
  EXPECT_EQ(folder, base / "Inbox" / "a_b" / "_" / "_con" / "_._.._etc" / "_git" / "_flow");
  // The base has three components, "/", "exports" and "run", so ten are expected. A slash
  // surviving in a name would raise the count.
  EXPECT_EQ(std::distance(folder.begin(), folder.end()), std::distance(base.begin(), base.end()) + 7);
}

// The input is spelled in raw bytes and the expectation as a code point, and u8string() compares
// them without going through the platform's native encoding.
TEST(PathFromUtf8, ReadsTheTextAsUtf8) { EXPECT_TRUE(path_from_utf8("caf\xc3\xa9").u8string() == u8"caf\u00e9"); }

}  // namespace
}  // namespace archive
