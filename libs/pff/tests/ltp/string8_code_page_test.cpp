// string8_code_page_test.cpp - 8-bit strings whose code page is UTF-16 (1200, 1201, 21010)
// read through a property and through a table cell: decoded from the stored bytes, so the zero
// byte of the last UTF-16 unit is not mistaken for a terminator.
#include "ltp_test_support.hpp"
#include "pff/property_context.hpp"
#include "pff/table_context.hpp"

namespace {

using ltp_test::kTestNode;
using ltp_test::TestArchive;
using pst_writer::SubnodeEntry;
using pst_writer::ltp::Property;
using pst_writer::ltp::PropertyContextWriter;
using pst_writer::ltp::TableContextWriter;
using pst_writer::ltp::TcLayout;

struct Utf16Case {
  const char* note;
  std::string_view stored;
  std::int32_t code_page;
  const char* text;
};

const Utf16Case kCases[] = {
    {"1200 without a terminator", {"A\0B\0", 4}, 1200, "AB"},
    {"1200 with a terminator", {"A\0B\0\0\0", 6}, 1200, "AB"},
    {"21010", {"A\0B\0", 4}, 21010, "AB"},
    {"1201", {"\0A\0B\0\0", 6}, 1201, "AB"},
    {"1252 drops every trailing zero byte", {"AB\0\0\0", 5}, 1252, "AB"},
};

TEST(String8CodePage, PropertyDecodesTheStoredBytes) {
  for (const Utf16Case& c : kCases) {
    SCOPED_TRACE(c.note);
    TestArchive archive;
    PropertyContextWriter pc;
    pc.add(Property::int32(0x3FFD, c.code_page)).add(Property::string8(0x0037, c.stored));
    const pff::NbtEntry node = archive.add(kTestNode, pc);
    ASSERT_ARCHIVE_OPENS(file, archive);
    auto got = pff::PropertyContext::open_node(file, node);
    ASSERT_THAT(got, Succeeds());
    const auto text = got->get_string(0x0037, std::nullopt);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->text, c.text);
    EXPECT_FALSE(text->lossy);
    EXPECT_EQ(got->text(0x0037), c.text);
  }
}

TEST(String8CodePage, TableCellDecodesTheStoredBytes) {
  for (const Utf16Case& c : kCases) {
    SCOPED_TRACE(c.note);
    TestArchive archive;
    TableContextWriter table(TcLayout::automatic({{0x3001, pff::ptype::kString8}}));
    table.add_row({.row_id = 1, .cells = {Property::string8(0x3001, c.stored)}});
    const SubnodeEntry entries[] = {
        pst_writer::ltp::context_subnode(archive.builder, 0x692, table.write(archive.builder, archive.ids))};
    const pff::Bid bid_sub = archive.builder.add_subnode_tree({std::begin(entries), std::end(entries)});
    ASSERT_ARCHIVE_OPENS(file, archive);
    const auto code_page = static_cast<std::uint32_t>(c.code_page);
    auto rows = pff::read_recipient_table(file, bid_sub, code_page);
    ASSERT_THAT(rows, Succeeds());
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].display_name, c.text);
  }
}

}  // namespace
