// content_id_test.cpp - content types, percent escapes, cid references, Content-ID form, names.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "archive/mime/content_id.hpp"
#include "archive/mime/content_type.hpp"
#include "archive/mime/display_names.hpp"
#include "mime_test_support.hpp"

namespace archive {
namespace {

using testing::bytes_of;

// An absent name and an empty one are separate cases, and both must give the fallback type.
struct TypeCase {
  std::optional<std::string_view> name;
  std::string_view type;
};

// The part after the last dot is compared whole and without regard to ASCII case: "docxx" does not
// match "docx", and "archive.tar.gz" is looked up as "gz". A leading dot also starts an extension.
// One literal is split before its F because "\x84F" would be read as a single escape.
constexpr TypeCase kTypeCases[] = {
    {"REPORT.PDF", "application/pdf"},
    {"archive.tar.gz", "application/octet-stream"},
    {"notes.", "application/octet-stream"},
    {"README", "application/octet-stream"},
    {".ics", "text/calendar"},
    {std::nullopt, "application/octet-stream"},
    {"", "application/octet-stream"},
    {"a.Docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"photo.JPEG", "image/jpeg"},
    {"scan.tif", "image/tiff"},
    {"page.htm", "text/html"},
    {"mail.eml", "message/rfc822"},
    {"mail.msg", "application/vnd.ms-outlook"},
    {"card.vcf", "text/vcard"},
    {"x.docxx", "application/octet-stream"},
    {"x.p\xC3\x84"
     "F",
     "application/octet-stream"},
};

TEST(ContentTypeForExtension, LooksUpTheLastExtension) {
  for (const auto& [name, type] : kTypeCases) {
    SCOPED_TRACE(name.value_or("(none)"));
    EXPECT_EQ(content_type_for_extension(name), type);
  }
}

struct TextCase {
  std::string_view input;
  std::string_view output;
};

// An escape needs two hex digits; otherwise the percent sign stays as written. UTF-8 is repaired
// only after decoding, so "%C3%A9" joins into one character while "%C3" alone becomes U+FFFD.
constexpr TextCase kPercentCases[] = {
    {"image%20001.png", "image 001.png"},
    {"100%", "100%"},
    {"%zz", "%zz"},
    {"%", "%"},
    {"%4", "%4"},
    {"%4a%4A", "JJ"},
    {"%\xC3\xA9", "%\xC3\xA9"},
    {"%FF", "\xEF\xBF\xBD"},
    {"%C3%A9", "\xC3\xA9"},
    {"%C3", "\xEF\xBF\xBD"},
    {"\xE2\x82", "\xEF\xBF\xBD"},
};

TEST(PercentDecode, DecodesEscapesAndRepairsUtf8) {
  for (const auto& [input, output] : kPercentCases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(percent_decode(input), output);
  }
}

TEST(CollectCidReferences, FindsReferencesInDocumentOrder) {
  struct Case {
    std::string_view html;
    std::vector<std::string> references;
  };
  // A reference ends at white space, a quote, ")" or ">", and repeats are kept. The search goes on
  // after the end of a reference, so "cid:cid:x" gives one entry, "cid:x".
  const Case cases[] = {
      {"<img src=\"CID:Image001.PNG\">", {"image001.png"}},
      {"<img src=\"cid:\">", {""}},
      {"<img src=cid:%41>", {"A"}},  // lower-cased first: "%41" is decoded after, to "A"
      {"cid:a cid:b\tcid:a)cid:c'cid:d>cid:e", {"a", "b", "a", "c", "d", "e"}},
      {"url(cid:bg.gif) and cid:cid:x", {"bg.gif", "cid:x"}},
      {"no references", {}},
      {"cid:\xFF", {"\xEF\xBF\xBD"}},
  };
  for (const auto& [html, references] : cases) {
    SCOPED_TRACE(html);
    EXPECT_EQ(collect_cid_references(bytes_of(html)), references);
  }
}

// Trimming covers Unicode spaces such as U+3000 and U+00A0, and nested outer angle brackets all
// go. Brackets inside the text stay, as in "a<b>c".
constexpr TextCase kContentIdCases[] = {
    {" <<Part1.ABC>> ", "part1.abc"}, {"<>", ""}, {"\xE3\x80\x80<id@X>\xC2\xA0", "id@x"}, {"a<b>c", "a<b>c"}, {"", ""},
};

TEST(NormalizeContentId, TrimsStripsAndLowers) {
  for (const auto& [input, output] : kContentIdCases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(normalize_content_id(input), output);
  }
}

TEST(SplitDisplayNames, KeepsTrimmedNonEmptyPieces) {
  const auto entries = split_display_names("First Name; ;Second  ;");
  // The input splits into four pieces, of which the blank one and the empty one are dropped. The
  // assertion stops the test before the indexing below could run past the end.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].display_name, "First Name");
  EXPECT_EQ(entries[1].display_name, "Second");
  EXPECT_FALSE(entries[0].address.has_value());
  EXPECT_TRUE(split_display_names("").empty());
  EXPECT_TRUE(split_display_names(" ; ;\xC2\xA0").empty());
}

}  // namespace
}  // namespace archive
