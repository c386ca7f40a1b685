// prop_value_test.cpp - decoding stored bytes into values, their debug form, the typed
// getters shared by contexts and rows, and subject prefixes.
#include <bit>

#include "ltp_test_support.hpp"
#include "pff/prop_value.hpp"
#include "pff/property_context.hpp"
#include "pff/property_map.hpp"

namespace {

using ltp_test::Bytes;
using V = pff::PropValue;

// A value too short for its type becomes Raw with its type and bytes, so nothing is lost. Int64
// accepts extra bytes and ignores them, while an object must be exactly eight bytes long.
TEST(PropValueFromBytes, DecodesByTypeAndSizeFromOwnedBytesAndFromAView) {
  // The top bit is set so that signedness shows: the same bytes are a negative currency but a
  // large positive time.
  const Bytes eight{1, 0, 0, 0, 0, 0, 0, 0x80};
  const Bytes seven{1, 2, 3, 4, 5, 6, 7};
  // Too long for an object, so it turns Raw there; as a GUID it stays Bytes, because that type's
  // length is not checked.
  const Bytes twelve(12, 1);
  const Bytes one_half{0, 0, 0, 0, 0, 0, 0xF8, 0x3F};  // 1.5
  struct Case {
    const char* name;
    std::uint16_t type;
    Bytes bytes;
    V expected;
  };
  const Case cases[] = {
      {"double", 0x0005, one_half, {V::Float{1.5}}},
      {"floating time", 0x0007, one_half, {V::Float{1.5}}},
      {"currency, signed", 0x0006, eight, {V::Int{std::bit_cast<std::int64_t>(0x8000000000000001ULL)}}},
      {"int64 from the first eight of nine", 0x0014, Bytes{5, 0, 0, 0, 0, 0, 0, 0, 9}, {V::Int{5}}},
      {"time, unsigned", 0x0040, eight, {V::Time{0x8000000000000001ULL}}},
      {"time of seven bytes", 0x0040, seven, {V::Raw{0x0040, seven}}},
      {"double of seven bytes", 0x0005, seven, {V::Raw{0x0005, seven}}},
      {"int64 with no bytes", 0x0014, {}, {V::Raw{0x0014, {}}}},
      {"object", 0x000D, Bytes{0x21, 0, 0, 0, 0x10, 0, 0, 0}, {V::Object{0x21, 16}}},
      {"object of twelve bytes", 0x000D, twelve, {V::Raw{0x000D, twelve}}},
      // An 8-bit string keeps its terminator: the decoder drops it by the code page's rule.
      {"string8 keeps its trailing zeros",
       0x001E,
       Bytes{'a', 'b', 'c', 0, 0, 0},
       {V::String8{{'a', 'b', 'c', 0, 0, 0}}}},
      {"string8 keeps inner zeros", 0x001E, Bytes{'a', 0, 'c', 0}, {V::String8{{'a', 0, 'c', 0}}}},
      {"string8 of zeros only", 0x001E, Bytes{0, 0}, {V::String8{{0, 0}}}},
      {"unicode", 0x001F, Bytes{'H', 0, 'i', 0, 0, 0}, {V::Unicode{"Hi"}}},
      {"unicode with an odd final byte", 0x001F, Bytes{'H', 0, 'i'}, {V::Unicode{"H"}}},
      {"unicode, empty", 0x001F, {}, {V::Unicode{""}}},
      {"guid", 0x0048, twelve, {V::Bytes{twelve}}},
      {"binary", 0x0102, seven, {V::Bytes{seven}}},
      {"multi-valued string", 0x101F, seven, {V::Raw{0x101F, seven}}},
      {"unknown type", 0x0049, seven, {V::Raw{0x0049, seven}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(V::from_bytes(c.type, c.bytes), c.expected) << V::from_bytes(c.type, c.bytes).debug_text();
    // Values read out of a heap block or a shared subnode come from a view of the bytes.
    EXPECT_EQ(V::from_view(c.type, c.bytes), c.expected) << V::from_view(c.type, c.bytes).debug_text();
  }
}

// Numbers are printed in decimal, type codes included (0x0040 shows as 64), and quotes inside text
// are escaped. String8 shows its bytes, not text, since decoding them would need a code page.
TEST(PropValueDebugText, NamesTheVariantAndItsPayload) {
  struct Case {
    V value;
    const char* text;
  };
  const Case cases[] = {
      {{V::Int{-5}}, "Int(-5)"},
      {{V::Float{1.5}}, "Float(1.5)"},
      {{V::Bool{true}}, "Bool(true)"},
      {{V::Unicode{"a\"b"}}, "Unicode(\"a\\\"b\")"},
      {{V::String8{{97, 98}}}, "String8([97, 98])"},
      {{V::Bytes{{}}}, "Bytes([])"},
      {{V::Time{7}}, "Time(7)"},
      {{V::Object{33, 16}}, "Object { nid: 33, size: 16 }"},
      {{V::MissingSubnode{100}}, "MissingSubnode(100)"},
      {{V::Deferred{8, 9000}}, "Deferred { bid_data: 8, size: 9000 }"},
      {{V::Unreadable{"gone"}}, "Unreadable(\"gone\")"},
      {{V::Raw{64, {1, 2}}}, "Raw { ptype: 64, bytes: [1, 2] }"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.debug_text(), c.text);
}

// The key is const so that the list's elements match the value type of a standard map and can be
// passed straight to its constructor.
pff::PropertyMap map_of(std::initializer_list<std::pair<const std::uint16_t, V>> values) {
  return pff::PropertyMap(pff::PropertyMap::Map(values));
}

// Conversion goes one way in places: get_int reads a Bool as 0 or 1, but get_i64 does not, and
// get_bool accepts an Int. A value of the wrong kind and an absent id both give nullopt.
TEST(PropertyMapGetters, ConvertOnlyWhereTheyShould) {
  const auto map = map_of({{1, {V::Int{7}}},
                           {2, {V::Bool{true}}},
                           {3, {V::Time{99}}},
                           {4, {V::Bytes{{1, 2}}}},
                           {5, {V::String8{{1, 2}}}},
                           {6, {V::Raw{0x0102, {1}}}},
                           {7, {V::Int{0}}}});
  EXPECT_EQ(map.get_int(1), 7);
  EXPECT_EQ(map.get_int(2), 1);
  EXPECT_EQ(map.get_i64(1), 7);
  EXPECT_EQ(map.get_i64(2), std::nullopt);  // Bool is not an Int here
  EXPECT_EQ(map.get_bool(1), true);         // any non-zero Int
  EXPECT_EQ(map.get_bool(7), false);
  EXPECT_EQ(map.get_bool(2), true);
  EXPECT_EQ(map.get_time(3), 99U);
  EXPECT_EQ(map.get_time(1), std::nullopt);
  ASSERT_TRUE(map.get_bytes(4).has_value());
  EXPECT_EQ(Bytes(map.get_bytes(4)->begin(), map.get_bytes(4)->end()), (Bytes{1, 2}));
  EXPECT_EQ(map.get_bytes(5), std::nullopt);  // not String8
  EXPECT_EQ(map.get_bytes(6), std::nullopt);  // not Raw
  EXPECT_EQ(map.get_int(99), std::nullopt);
}

// 0x3FFD is asked first and 0x3FDE second. Text under the first id does not end the search, and a
// Bool counts as a number, so true gives code page 1.
TEST(PropertyMapCodePage, PrefersMessageCodepageAndSkipsUnusableValues) {
  EXPECT_EQ(map_of({{0x3FFD, {V::Int{1252}}}, {0x3FDE, {V::Int{65001}}}}).code_page(), 1252U);
  EXPECT_EQ(map_of({{0x3FFD, {V::Unicode{"x"}}}, {0x3FDE, {V::Int{65001}}}}).code_page(), 65001U);
  EXPECT_EQ(map_of({{0x3FDE, {V::Bool{true}}}}).code_page(), 1U);
  // 0x1'0000'04E4 keeps its low 32 bits, 0x04E4, which is 1252.
  EXPECT_EQ(map_of({{0x3FFD, {V::Int{0x1'0000'04E4}}}}).code_page(), 1252U);  // truncated to 32 bits
  EXPECT_EQ(map_of({}).code_page(), std::nullopt);
}

TEST(PropertyMapGetString, DecodesString8WithTheObjectsOwnCodePageFirst) {
  const V cyrillic{V::String8{{0xC0}}};  // U+0410 in windows-1251, U+00C0 in windows-1252
  {
    // The map's own 1251 must win over the 1252 the caller passes: byte 0xC0 becomes U+0410, in
    // UTF-8 D0 90.
    const auto own = map_of({{0x3FFD, {V::Int{1251}}}, {1, cyrillic}});
    auto text = own.get_string(1, 1252);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->text, "\xD0\x90");
    EXPECT_EQ(text->code_page, 1251U);
  }
  {
    // With no code page in the map the caller's 1252 decides, and the same byte becomes U+00C0, in
    // UTF-8 C3 80.
    const auto none = map_of({{1, cyrillic}});
    auto text = none.get_string(1, 1252);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->text, "\xC3\x80");
  }
  const auto unicode = map_of({{1, {V::Unicode{"Hi"}}}, {2, {V::Bytes{{1}}}}});
  // Unicode values need no code page, so the 1251 passed here is ignored and 1200, the number for
  // UTF-16LE, is reported with neither a fallback nor a loss.
  auto text = unicode.get_string(1, 1251);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->text, "Hi");
  EXPECT_EQ(text->code_page, 1200U);
  EXPECT_FALSE(text->fell_back);
  EXPECT_FALSE(text->lossy);
  EXPECT_EQ(unicode.get_string(2, 1252), std::nullopt);
}

// Only a 0x01 at the very start counts as the marker. It goes together with the one character
// after it, whatever that is, and a marker with nothing after it leaves an empty text.
TEST(StripSubjectPrefix, DropsTheMarkerAndOneCharacter) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  // Some literals are split because a hex escape takes in every hex digit that follows: "\xAC"
  // joined to "abc" would be read as one overlong escape. The dropped character is measured in
  // UTF-8, so after the marker E2 82 AC goes as a whole.
  const Case cases[] = {
      {"\x01\x05RE: hi", "RE: hi"},
      {"RE: hi", "RE: hi"},
      {"\x01", ""},
      {"", ""},
      {"\x01\xC3\xA9x", "x"},  // the dropped character takes two bytes
      {"\x01\xE2\x82\xAC"
       "abc",
       "abc"},  // three bytes
      {"a\x01\x05"
       "b",
       "a\x01\x05"
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(pff::strip_subject_prefix(c.in), c.out);
  }
}

}  // namespace
