// external_link_test.cpp - which links from a message are opened, and what is handed on.
#include "links/external_link.hpp"

#include <gtest/gtest.h>

#include <string>

namespace service {
namespace {

TEST(ExternalLink, AcceptedLinksComeBackTrimmedWithTheirCase) {
  struct Case {
    std::string link;
    std::string expected;
  };
  const Case cases[] = {
      {"https://example.org/a?b=c#d", "https://example.org/a?b=c#d"},
      {"http://example.org", "http://example.org"},
      {"mailto:someone@example.org", "mailto:someone@example.org"},
      {"  https://example.org/ \r\n", "https://example.org/"},
      {"\t\nmailto:a@b.c\n", "mailto:a@b.c"},
      {"\xC2\xA0\xE3\x80\x80https://example.org\xE2\x80\xA8", "https://example.org"},  // NBSP, ideographic, LS
      {"HTTPS://Example.ORG/Path", "HTTPS://Example.ORG/Path"},
      {"MAILTO:Someone@Example.org", "MAILTO:Someone@Example.org"},
      {"HtTp://x", "HtTp://x"},
      {"http://", "http://"},
      {"https://", "https://"},
      {"mailto:", "mailto:"},
      {"https://example.org/caf\xC3\xA9", "https://example.org/caf\xC3\xA9"},
      {"https://\xE4\xB8\xAD\xE6\x96\x87.example/\xE8\xB7\xAF",
       "https://\xE4\xB8\xAD\xE6\x96\x87.example/\xE8\xB7\xAF"},
      {"https://example.org/~!$&'()*+,;=:@%20", "https://example.org/~!$&'()*+,;=:@%20"},
      // Only mailto: fields named attach or attachment are refused.
      {"mailto:a@b.c?subject=attach&body=attachment=1", "mailto:a@b.c?subject=attach&body=attachment=1"},
      {"mailto:a@b.c?attachments=x&x-attach=y", "mailto:a@b.c?attachments=x&x-attach=y"},
      {"https://example.org/?attach=x", "https://example.org/?attach=x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const auto checked = check_external_link(c.link);
    // Has to be an ASSERT, as the next line reads the value, which a refused link does not have.
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(*checked, c.expected);
  }
}

TEST(ExternalLink, RefusedLinks) {
  const std::string cases[] = {
      "",
      "   ",
      "\r\n\t\xC2\xA0",
      "ftp://example.org/file",
      "file:///etc/passwd",
      "data:text/html,<script>alert(1)</script>",
      "javascript:alert(1)",
      "example.org",
      "www.example.org",
      "//example.org",
      "https:/example.org",
      "http:example.org",
      "mailto",
      "https//example.org",
      " x https://example.org",
      "https://example.org/a b",
      "https://example.org/a\tb",
      "https://example.org/a\nb",
      "https://example.org/a\rb",
      "https://example.org/a\xC2\xA0"
      "b",                                 // no-break space
      "https://example.org/a\xE2\x80\x82"  // en space
      "b",
      "https://example.org/a\xE3\x80\x80"  // ideographic space
      "b",
      "https://example.org/a\xC2\x85"  // next line (C1 and white space)
      "b",
      "https://example.org/a\xC2\x9F"  // C1 control
      "b",
      "https://example.org/a\x7F"
      "b",
      "https://example.org/a\x01"
      "b",
      std::string("https://example.org/a\0b", 23),
      "https://example.org/\xFF",          // not UTF-8
      "https://example.org/\xC3",          // cut short
      "https://example.org/\xED\xA0\x80",  // a surrogate
      "mailto:a@b.c?attach=/etc/passwd",
      "MAILTO:a@b.c?subject=Hi&ATTACHMENT=%2Fhome%2Fu%2F.ssh%2Fid_rsa",
      "mailto:a@b.c?body=x&Attach",
      "mailto:a@b.c?%61ttach=x",
      "mailto:?to=a@b.c&attach%6Dent=x",
  };
  for (const std::string& link : cases) {
    SCOPED_TRACE(link);
    const auto checked = check_external_link(link);
    ASSERT_FALSE(checked.has_value());
    // Each reason for refusal gives this same error, so the wording cannot tell a bad scheme from
    // a control character or an attachment field.
    const ApiError& error = checked.error();
    EXPECT_EQ(api_error_code_name(error.code), "DESTINATION_INVALID");
    EXPECT_EQ(error.title, "Link not opened");
    EXPECT_EQ(error.message, "Only web (http, https) and e-mail (mailto) links can be opened from a message.");
    EXPECT_EQ(error.hint, "Copy the link text if you need it.");
  }
}

TEST(ExternalLink, LengthLimitCountsTheTrimmedBytes) {
  const std::string scheme = "https://example.org/";
  // `bytes` must be at least the 20 bytes of the prefix, as the unsigned subtraction would
  // otherwise wrap round to a huge length. For 8192 it adds 8172 letters.
  const auto link_of = [&](std::size_t bytes) { return scheme + std::string(bytes - scheme.size(), 'a'); };
  // "é" is two bytes: a limit in characters would accept this one.
  const std::string multi_byte = scheme + std::string(8190 - scheme.size(), 'a') + "\xC3\xA9\xC3\xA9";
  struct Case {
    const char* what;
    std::string link;
    bool accepted;
  };
  // The limit is inclusive and applies after trimming: the link inside blanks is 8202 bytes as
  // passed in and still accepted. The multi-byte one has 8190 + 4 = 8194 bytes but just 8192
  // characters.
  const Case cases[] = {
      {"8192 bytes", link_of(8192), true},
      {"8193 bytes", link_of(8193), false},
      {"8192 bytes inside blanks", "   \n" + link_of(8192) + "\t\xE3\x80\x80  ", true},
      {"8194 bytes, two of them multi-byte", multi_byte, false},
      {"one mebibyte", link_of(1 << 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto checked = check_external_link(c.link);
    EXPECT_EQ(checked.has_value(), c.accepted);
    // The check above does not end the test, so the value is read only if there is one. Both
    // accepted links come down to exactly the limit.
    if (checked) {
      EXPECT_EQ(checked->size(), 8192u);
    }
  }
}

}  // namespace
}  // namespace service
