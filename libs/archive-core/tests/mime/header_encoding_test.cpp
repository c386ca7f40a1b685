// header_encoding_test.cpp - folding, encoded words, address headers and MIME parameters.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "archive/mime/address_header.hpp"
#include "archive/mime/encoded_words.hpp"
#include "archive/mime/header_folding.hpp"
#include "archive/mime/rfc2231_param.hpp"

namespace archive {
namespace {

using Words = std::vector<std::string>;

// A value with single inner spaces is written plainly; leading, trailing or doubled spaces make it
// an encoded word, though a value of spaces alone leaves just the name. CR, LF and DEL turn into
// spaces inside the encoded text, so "a\r\nb" carries "a", two spaces and "b", and no line break
// from a value reaches the header.
struct FoldedCase {
  std::string_view value;
  std::string_view line;
};

// Values a subject can take and the exact line each becomes.
constexpr FoldedCase kFoldedCases[] = {
    {"Hello world", "Subject: Hello world\r\n"},
    {"Hello  world", "Subject: =?UTF-8?B?SGVsbG8gIHdvcmxk?=\r\n"},
    {" Hello", "Subject: =?UTF-8?B?IEhlbGxv?=\r\n"},
    {"Hello ", "Subject: =?UTF-8?B?SGVsbG8g?=\r\n"},
    {"", "Subject:\r\n"},
    {"   ", "Subject:\r\n"},
    {"a\r\nb", "Subject: =?UTF-8?B?YSAgYg==?=\r\n"},
    {"Grüße", "Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n"},
    {"tab\tinside", "Subject: tab\tinside\r\n"},
    {"x\x7fy", "Subject: =?UTF-8?B?eCB5?=\r\n"},
    // Folded before the word that would pass 78 characters.
    {"The quarterly report for the northern region is attached, please review it today",
     "Subject: The quarterly report for the northern region is attached, please\r\n review it today\r\n"},
};

TEST(WriteFoldedHeader, WordsTooLongForALineBecomeEncodedWords) {
  const std::string at_limit(kMaxPlainWord, 'a');
  // A word of exactly kMaxPlainWord characters is still written plainly, on a continuation line of
  // its own.
  EXPECT_EQ(write_folded_header("Subject", "x " + at_limit), "Subject: x\r\n " + at_limit + "\r\n");
  const std::string value = "x " + at_limit + "a";
  const std::string line = write_folded_header("Subject", value);
  // One character more and the whole value is encoded, the short "x" included, before the
  // resulting words are folded.
  EXPECT_EQ(line, fold_header_words("Subject", encode_rfc2047(value)));
  for (std::size_t start = 0, end = line.find("\r\n"); end != std::string::npos;
       start = end + 2, end = line.find("\r\n", start)) {
    EXPECT_LE(end - start, 78u + 9u);
  }
}

TEST(WriteFoldedHeader, MakesTheExpectedLine) {
  for (const auto& [value, line] : kFoldedCases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(write_folded_header("Subject", value), line);
  }
}

TEST(FoldHeaderWords, KeepsFirstWordAndComparesContinuationsWithTheName) {
  const std::string long_word(70, 'a');
  const std::string longer_word(75, 'c');
  // The first word stays beside the name however long; the short continuation " bbbbb" is no
  // longer than "X-Long-Hdr:" and so takes the next word although the line passes 78.
  EXPECT_EQ(fold_header_words("X-Long-Hdr", Words{long_word, "bbbbb", longer_word}),
            "X-Long-Hdr: " + long_word + "\r\n bbbbb " + longer_word + "\r\n");
  // Without words no space follows the colon.
  EXPECT_EQ(fold_header_words("To", Words{}), "To:\r\n");
  // Exactly 78 characters stay on one line; 79 fold.
  EXPECT_EQ(fold_header_words("S", Words{std::string(10, 'a'), std::string(64, 'b')}).size(), 78u + 2u);
  EXPECT_EQ(fold_header_words("S", Words{std::string(10, 'a'), std::string(65, 'b')}),
            "S: " + std::string(10, 'a') + "\r\n " + std::string(65, 'b') + "\r\n");
}

TEST(EncodeRfc2047, ChunksAtFortyFiveBytesWithoutSplittingCharacters) {
  const std::string letters45(45, 'a');
  const auto one = encode_rfc2047(letters45);
  ASSERT_EQ(one.size(), 1u);
  // The opening "=?UTF-8?B?" takes 10 characters, 45 bytes make 60 of base64, and the closing "?="
  // takes 2.
  EXPECT_EQ(one[0].size(), 10u + 60u + 2u);

  const auto two = encode_rfc2047(letters45 + "b");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], one[0]);
  EXPECT_EQ(two[1], "=?UTF-8?B?Yg==?=");

  // A two-byte character that would take bytes 45 and 46 opens the second word.
  const auto split = encode_rfc2047(std::string(44, 'a') + "\xC3\xA9");
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[1], "=?UTF-8?B?w6k=?=");

  EXPECT_EQ(encode_rfc2047(""), Words{"=?UTF-8?B?\?="});
}

TEST(EncodeRfc2047, NeverSplitsAnIllFormedSequenceOrFailsOnIt) {
  // Truncated three-byte sequences travel whole, like characters.
  std::string text(44, 'a');
  // The text is now 46 bytes long, so a cut at 45 would part these two bytes. Both move to the
  // second word.
  text += "\xE2\x82";
  const auto words = encode_rfc2047(text);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1], "=?UTF-8?B?4oI=?=");
}

// A case pairs the optional name and address with the tokens they become. A fold may fall between
// tokens but not inside one, so a quoted name is a single token while plain words are separate
// ones.
struct MailboxCase {
  const char* name;  // nullptr: absent
  const char* address;
  Words tokens;
  // False when the address is absent or not plausible. A usable name is then written as an empty
  // group, such as "Sales:;", and without a name there are no tokens.
  bool address_written;
};

TEST(MailboxTokens, ChoosesAtomsQuotesGroupsAndBareAddresses) {
  // A name equal to the address is dropped and the address stands without brackets. The group
  // ending ":;" joins the last plain word or the quoted string, but stays a separate token after
  // an encoded word, which must be set off by white space. A dot or comma forces quotes, while an
  // apostrophe or "#" does not.
  const MailboxCase cases[] = {
      {"John Smith", "john@example.com", {"John", "Smith", "<john@example.com>"}, true},
      {"Smith, John", "john@example.com", {"\"Smith, John\"", "<john@example.com>"}, true},
      {"john@example.com", "john@example.com", {"john@example.com"}, true},
      {nullptr, "john@example.com", {"john@example.com"}, true},
      {"  \xC2\xA0John\t", "john@example.com", {"John", "<john@example.com>"}, true},
      {"Sales", nullptr, {"Sales:;"}, false},
      {"J\xC3\xBCrgen", nullptr, {"=?UTF-8?B?SsO8cmdlbg==?=", ":;"}, false},
      {"Smith, John", nullptr, {"\"Smith, John\":;"}, false},
      {"Sales Team", "sales team@example.com", {"Sales", "Team:;"}, false},
      {"Sales", "sales@", {"Sales:;"}, false},
      {"Sales", "sales.example.com", {"Sales:;"}, false},
      {nullptr, "sales@", {}, false},
      {nullptr, nullptr, {}, false},
      {"   ", nullptr, {}, false},
      {"Say \"hi\" \\o/", "a@b", {"\"Say \\\"hi\\\" \\\\o/\"", "<a@b>"}, true},
      {"J\xC3\xBCrgen M\xC3\xBCller", "j@example.de", {"=?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?=", "<j@example.de>"}, true},
      {"O'Brien #1", "a@b", {"O'Brien", "#1", "<a@b>"}, true},
      {"Dr. Who", "a@b", {"\"Dr. Who\"", "<a@b>"}, true},
      // Words that begin like encoded words are quoted, their "=?" as a quoted pair.
      {"=?utf-8?q?x?=", "a@b", {"\"\\=?utf-8?q?x?=\"", "<a@b>"}, true},
      {"Re =?x", "a@b", {"\"Re \\=?x\"", "<a@b>"}, true},
      {"Dr. =?utf-8?q?x?=", nullptr, {"\"Dr. \\=?utf-8?q?x?=\":;"}, false},
      {"a=?b", "a@b", {"a=?b", "<a@b>"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(no name)");
    // The null test must come first, since building a std::string from a null pointer is
    // undefined.
    const auto name = c.name ? std::optional<std::string>(c.name) : std::nullopt;
    const auto address = c.address ? std::optional<std::string>(c.address) : std::nullopt;
    const MailboxTokens tokens = mailbox_tokens(name, address);
    EXPECT_EQ(tokens.tokens, c.tokens);
    EXPECT_EQ(tokens.address_written, c.address_written);
  }
}

TEST(MailboxTokens, NamesAndAddressesTooLongForALine) {
  const std::string long_atom(kMaxPlainWord + 1, 'n');
  EXPECT_EQ(mailbox_tokens(long_atom, "a@b").tokens.front(), encode_rfc2047(long_atom).front());
  const std::string long_quoted = "Smith, " + std::string(kMaxPlainWord, 'j');
  const MailboxTokens quoted = mailbox_tokens(long_quoted, "a@b");
  // The comma would call for quotes, but the quoted string would be too long, so the name becomes
  // encoded words instead. The extra token is the address in brackets.
  EXPECT_EQ(quoted.tokens.size(), encode_rfc2047(long_quoted).size() + 1);
  for (const std::string& token : quoted.tokens) EXPECT_LE(token.size(), 72u);

  // Two characters are set aside for the angle brackets and twelve for "@example.com", so the
  // bracketed token is exactly kMaxPlainWord long. One more letter makes the address implausible,
  // and "Bob" turns into a group.
  const std::string fits = std::string(kMaxPlainWord - 2 - 12, 'x') + "@example.com";
  EXPECT_TRUE(is_plausible_address(fits));
  EXPECT_FALSE(is_plausible_address("x" + fits));
  EXPECT_EQ(mailbox_tokens("Bob", "x" + fits).tokens, Words{"Bob:;"});
}

TEST(IsPlausibleAddress, AcceptsOnlyWritableAddresses) {
  struct Case {
    std::string_view address;
    bool plausible;
  };
  // There must be text before and after an "@", and a second "@" is accepted. White space and
  // control characters are refused beyond ASCII too, such as U+0085 and U+3000, as are brackets,
  // commas, quotes, backslashes and ill-formed UTF-8. Well-formed letters outside ASCII pass.
  constexpr Case cases[] = {
      {"a@b", true},
      {"j\xC3\xBCrgen@example.de", true},
      {"a@b@c", true},
      {"@b", false},
      {"a@", false},
      {"ab", false},
      {"", false},
      {"a b@c", false},
      {"a@b\t", false},
      {"a@b\x7f", false},
      {"a\x01@b", false},
      {"a@b\xC2\x85", false},
      {"a@b\xC2\xA0", false},
      {"a@b\xE3\x80\x80", false},
      {"<a@b>", false},
      {"a@[1.2.3.4]", false},
      {"a,b@c", false},
      {"a\"b@c", false},
      {"a\\b@c", false},
      {"a@b\xFF", false},
  };
  for (const auto& [address, plausible] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(is_plausible_address(address), plausible);
  }
}

TEST(WriteAddressHeader, PutsCommasBetweenKeptMailboxesAndCountsGroups) {
  const std::vector<AddressEntry> entries = {
      {"Anna", "anna@example.com"},
      {"Sales", std::nullopt},
      {std::nullopt, "bob@example.com"},
      {std::nullopt, "not-an-address"},  // left out: no comma may dangle after bob
  };
  const AddressHeader header = write_address_header("To", entries);
  // The comma is attached to the token before it, so a fold cannot put it at the start of a line.
  // The empty group takes one like any other mailbox.
  EXPECT_EQ(header.line, "To: Anna <anna@example.com>, Sales:;, bob@example.com\r\n");
  // Only "Sales" counts; the entry that was left out is not a group.
  EXPECT_EQ(header.group_count, 1u);

  EXPECT_EQ(write_address_header("Cc", std::vector<AddressEntry>{{std::nullopt, "x"}}).line, "Cc:\r\n");
}

TEST(WriteAddressHeader, FoldsLongListsBetweenTokens) {
  std::vector<AddressEntry> entries;
  for (int i = 0; i < 6; ++i) entries.push_back({"Person Number", "person.number@example.com"});
  const AddressHeader header = write_address_header("To", entries);
  std::size_t start = 0;
  for (std::size_t end = header.line.find("\r\n"); end != std::string::npos;
       start = end + 2, end = header.line.find("\r\n", start)) {
    // No token here comes near 78 characters, so the plain limit holds without the allowance for a
    // long first word. One mailbox takes 41 characters, so two do not fit on a line.
    EXPECT_LE(end - start, 78u);
  }
  EXPECT_EQ(start, header.line.size());
  EXPECT_EQ(header.group_count, 0u);
}

TEST(HeaderWithParams, FoldsBeforeAParameterThatWouldPass78) {
  const std::vector<std::string> boundary = {"boundary=\"=_archive_000000000000002a_0001\""};
  // The sums below rest on this length: 14 for "Content-Type: ", 15 for "multipart/mixed", 2 for
  // "; " and 42 make 73. With the 21 characters of "multipart/alternative" the sum is 79, so the
  // parameter folds and the semicolon stays behind.
  ASSERT_EQ(boundary[0].size(), 42u);
  const std::string mixed = header_with_params("Content-Type", "multipart/mixed", boundary);
  EXPECT_EQ(mixed, "Content-Type: multipart/mixed; " + boundary[0] + "\r\n");
  EXPECT_EQ(mixed.size(), 73u + 2u);
  EXPECT_EQ(header_with_params("Content-Type", "multipart/alternative", boundary),
            "Content-Type: multipart/alternative;\r\n " + boundary[0] + "\r\n");
  EXPECT_EQ(header_with_params("Content-Disposition", "attachment", std::vector<std::string>{}),
            "Content-Disposition: attachment\r\n");
}

// The list holds one entry for the plain or the single extended form, and one for each numbered
// segment when the value is cut.
struct ParamCase {
  std::string_view value;
  std::vector<std::string> parameters;
};

TEST(EncodeRfc2231Param, UsesPlainOrExtendedForm) {
  const std::string letters100(100, 'x');
  const std::string limit59(59, 'p');  // "filename" + 59 + 3 = 70: still plain
  const std::string limit60(60, 'p');
  // Non-ASCII bytes, control characters, quotes and backslashes force the extended form, while
  // spaces and "%" may stay in the quoted one. A segment holds 60 characters and the first spends
  // 7 on "UTF-8''", so 100 letters split into 53 and 47.
  const ParamCase cases[] = {
      {"report.pdf", {"filename=\"report.pdf\""}},
      {"two words.pdf", {"filename=\"two words.pdf\""}},
      {"r\xC3\xA9sum\xC3\xA9.pdf", {"filename*=UTF-8''r%C3%A9sum%C3%A9.pdf"}},
      {"a\"b", {"filename*=UTF-8''a%22b"}},
      {"a\\b", {"filename*=UTF-8''a%5Cb"}},
      {"100%", {"filename=\"100%\""}},
      {"", {"filename=\"\""}},
      {limit59, {"filename=\"" + limit59 + "\""}},
      {limit60, {"filename*0*=UTF-8''" + std::string(53, 'p'), "filename*1*=" + std::string(7, 'p')}},
      {"a\x7f", {"filename*=UTF-8''a%7F"}},
      {letters100, {"filename*0*=UTF-8''" + std::string(53, 'x'), "filename*1*=" + std::string(47, 'x')}},
  };
  for (const auto& [value, parameters] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(encode_rfc2231_param("filename", value), parameters);
  }
}

TEST(EncodeRfc2231Param, SegmentsNeverSplitAnEscape) {
  // Every offset of the escapes against the 60-byte cut is tried.
  for (std::size_t lead = 0; lead < 4; ++lead) {
    std::string value(lead, 'a');
    for (int i = 0; i < 40; ++i) value += "\xC3\xA9";
    const auto parameters = encode_rfc2231_param("name", value);
    ASSERT_GT(parameters.size(), 1u);
    std::string joined;
    for (std::size_t index = 0; index < parameters.size(); ++index) {
      const std::string prefix = "name*" + std::to_string(index) + "*=";
      // Checked with an assertion because the substr below would throw on a parameter shorter than
      // its prefix.
      ASSERT_TRUE(parameters[index].starts_with(prefix)) << parameters[index];
      const std::string segment = parameters[index].substr(prefix.size());
      EXPECT_LE(segment.size(), 60u);
      EXPECT_NE(segment.back(), '%');
      // A "%" in either of the last two places would mean an escape whose digits went on into the
      // next segment.
      EXPECT_NE(segment[segment.size() - 2], '%');
      joined += segment;
    }
    EXPECT_TRUE(parameters[0].starts_with("name*0*=UTF-8''"));
    std::string expected = "UTF-8''" + std::string(lead, 'a');
    for (int i = 0; i < 40; ++i) expected += "%C3%A9";
    // The joined segments must give back the whole value, with the charset prefix once at the
    // front and no byte lost or repeated at a cut.
    EXPECT_EQ(joined, expected);
  }
}

}  // namespace
}  // namespace archive
