// named_property_map_test.cpp - loading the name-to-id map into key texts, with damaged
// records, streams and map nodes.
#include <fmt/format.h>

#include <array>

#include "ltp_test_support.hpp"
#include "pff/named_property_map.hpp"
#include "pst_writer/ltp/name_to_id_map_writer.hpp"

namespace {

using ltp_test::TestArchive;
using pst_writer::ltp::NameToIdMapWriter;
using pst_writer::ltp::parse_guid;
using pst_writer::ltp::PcOptions;
namespace guid = pst_writer::ltp::well_known_guid;

// Uppercase and braced, since it is parsed on the way in and compared letter for letter with what
// guid_text writes. No well-known set has it, so keys fall back to the GUID itself.
constexpr std::string_view kUnknownGuid = "{12345678-9ABC-DEF0-0102-030405060708}";

// Writes the map as the only node of a fresh archive and loads it back. An archive that does not
// open fails the test here, so a test expecting an empty map cannot pass for that reason. The map
// is used after the archive and file are gone, so it must own its texts.
pff::NamedPropertyMap load(const NameToIdMapWriter& writer, PcOptions options = {}) {
  TestArchive archive;
  const pff::NbtEntry node = writer.write(archive.builder, archive.ids, std::move(options));
  auto file = archive.open();
  if (!file) {
    ADD_FAILURE() << file.error();
    return {};
  }
  const pff::NbtEntry entries[] = {node};
  return pff::NamedPropertyMap::load(*file, entries).value();
}

TEST(NamedPropertyMapLoad, FormsKeysOfEveryKind) {
  NameToIdMapWriter writer;
  const std::uint16_t appointment = writer.add_guid(parse_guid(guid::kAppointment));
  const std::uint16_t unknown = writer.add_guid(parse_guid(kUnknownGuid));
  const std::uint16_t meeting = writer.add_guid(parse_guid(guid::kMeeting));
  // Set numbers 0 to 2 are fixed (none, PS_MAPI, PS_PUBLIC_STRINGS), so the GUID stream counts
  // from 3: its three GUIDs here are 3, 4 and 5.
  ASSERT_EQ(appointment, 3);
  // The last argument is an index, and the property id is 0x8000 plus it. Numbers are padded to
  // four hex digits (0x10 gives 0x0010) and longer ones are kept whole (0x12345).
  writer.add_numeric(appointment, 0x820D, 0);
  writer.add_numeric(unknown, 0x10, 1);
  writer.add_numeric(pst_writer::ltp::kNoSet, 0x8208, 2);
  writer.add_numeric(pst_writer::ltp::kPsMapiSet, 0x12345, 3);
  writer.add_numeric(pst_writer::ltp::kPsMapiSet, 0x1A, 5);
  // Set 6 names a fourth GUID where the stream holds three, so the key is the bare number, as for
  // a record without a set.
  writer.add_numeric(static_cast<std::uint16_t>(meeting + 1), 0x5, 4);  // past the GUID stream
  writer.add_string(pst_writer::ltp::kPublicStringsSet, "Keywords", 6);
  writer.add_string(meeting, "Zoë", 7);
  // 0x8000 + 0x8000 is 0x10000, which does not fit a 16-bit id; wrapped, it would appear as id 0.
  writer.add_numeric(pst_writer::ltp::kPsMapiSet, 0x7FFF, 0x8000);  // no id of its own: ignored
  writer.add_numeric(pst_writer::ltp::kPsMapiSet, 1, 9);
  writer.add_numeric(pst_writer::ltp::kPsMapiSet, 2, 9);                       // the later record wins
  writer.streams().entries.insert(writer.streams().entries.end(), {1, 2, 3});  // not a whole record

  const auto map = load(writer);
  const pff::NamedPropertyMap::Map expected{
      {0x8000, "PSETID_Appointment 0x820D"},
      {0x8001, fmt::format("{} 0x0010", kUnknownGuid)},
      {0x8002, "0x8208"},
      {0x8003, "PS_MAPI 0x12345"},
      {0x8004, "0x0005"},
      {0x8005, "PS_MAPI 0x001A"},
      {0x8006, "PS_PUBLIC_STRINGS \"Keywords\""},
      {0x8007, "PSETID_Meeting \"Zoë\""},
      {0x8009, "PS_MAPI 0x0002"},
  };
  EXPECT_EQ(map.keys(), expected);
  EXPECT_EQ(map.get("PSETID_Appointment 0x820D"), 0x8000);
  EXPECT_EQ(map.get("psetid_appointment 0x820D"), std::nullopt);  // exact, case-sensitive
  // The record that lost id 0x8009 must leave the lookup by key as well, not only the map by id.
  EXPECT_EQ(map.get("PS_MAPI 0x0001"), std::nullopt);
}

TEST(NamedPropertyMapLoad, KnowsEveryWellKnownSet) {
  const std::pair<std::string_view, std::string_view> sets[] = {
      {guid::kPsMapi, "PS_MAPI"},
      {guid::kPublicStrings, "PS_PUBLIC_STRINGS"},
      {guid::kAppointment, "PSETID_Appointment"},
      {guid::kTask, "PSETID_Task"},
      {guid::kAddress, "PSETID_Address"},
      {guid::kCommon, "PSETID_Common"},
      {guid::kLog, "PSETID_Log"},
      {guid::kNote, "PSETID_Note"},
      {guid::kMeeting, "PSETID_Meeting"},
  };
  NameToIdMapWriter writer;
  std::uint16_t index = 0;
  // All sets share the number 0x8100, so only the set's name tells the keys apart. The index
  // follows the array's order, and the checking loop has to count in the same order.
  for (const auto& [text, name] : sets) writer.add_numeric(writer.add_guid(parse_guid(text)), 0x8100, index++);
  const auto map = load(writer);
  index = 0;
  for (const auto& [text, name] : sets) {
    SCOPED_TRACE(name);
    EXPECT_EQ(map.get(fmt::format("{} 0x8100", name)), 0x8000 + index++);
  }
}

TEST(NamedPropertyMapLoad, SkipsStringRecordsOutsideTheStringStream) {
  NameToIdMapWriter writer;
  writer.add_string(pst_writer::ltp::kPublicStringsSet, "ok", 0);  // bytes 0..7 of the stream
  const auto length = static_cast<std::uint32_t>(writer.streams().strings.size());
  // 2 << 1 | 1 is 5: the low bit marks a name held as a string, and the bits above it give set 2,
  // PS_PUBLIC_STRINGS.
  writer.add_record(length, 2 << 1 | 1, 1);                             // no room for the length
  writer.add_record(length - 3, 2 << 1 | 1, 2);                         // the length itself runs past
  // In 32 bits, 0xFFFFFFFF + 4 wraps to 3, which would pass a check against the stream's size.
  writer.add_record(0xFFFFFFFF, 2 << 1 | 1, 3);                         // far past, without overflow
  pst_writer::append_le(writer.streams().strings, std::uint32_t{100});  // a name longer than what follows
  writer.streams().strings.insert(writer.streams().strings.end(), {'a', 0});
  writer.add_record(length, 2 << 1 | 1, 4);
  pst_writer::append_le(writer.streams().strings, std::uint32_t{0});  // an empty name that ends the stream
  // The long name's length field and its two bytes take 6 bytes, so this offset is 14, where the
  // zero length stands. An empty name is still a key.
  writer.add_record(length + 6, 2 << 1 | 1, 5);
  const auto map = load(writer);
  const pff::NamedPropertyMap::Map expected{{0x8000, "PS_PUBLIC_STRINGS \"ok\""}, {0x8005, "PS_PUBLIC_STRINGS \"\""}};
  EXPECT_EQ(map.keys(), expected);
}

// The larger id is written first, so a lookup that kept the first record it met would give 0x8007.
TEST(NamedPropertyMapGet, GivesTheSmallestIdOfAKey) {
  NameToIdMapWriter writer;
  writer.add_numeric(pst_writer::ltp::kPsMapiSet, 0x42, 7);
  writer.add_numeric(pst_writer::ltp::kPsMapiSet, 0x42, 3);
  EXPECT_EQ(load(writer).get("PS_MAPI 0x0042"), 0x8003);
}

TEST(NamedPropertyMapLoad, EmptyWhenTheMapIsMissingOrDamaged) {
  {
    SCOPED_TRACE("no map node");
    TestArchive archive;
    ASSERT_ARCHIVE_OPENS(file, archive);
    EXPECT_TRUE(pff::NamedPropertyMap::load(file, {}).value().keys().empty());
    const pff::NbtEntry not_the_map[] = {{.nid = 0x21}};
    EXPECT_TRUE(pff::NamedPropertyMap::load(file, not_the_map).value().keys().empty());
  }
  // The record is sound, so an empty map in the two cases below comes from the damage alone.
  NameToIdMapWriter writer;
  writer.add_numeric(pst_writer::ltp::kPsMapiSet, 0x42, 7);
  {
    SCOPED_TRACE("context that does not open");
    EXPECT_TRUE(load(writer, {.client_signature = 0x7C}).keys().empty());
  }
  {
    SCOPED_TRACE("entry stream that is not Bytes");
    TestArchive archive;
    pst_writer::ltp::PropertyContextWriter pc;
    // The bytes are those of a good entry stream; only the type, 0x1003 in place of binary 0x0102,
    // makes it unusable.
    pc.add(pst_writer::ltp::Property::stored(0x0003, 0x0003 | 0x1000, writer.streams().entries));
    const pff::NbtEntry node = archive.add(0x61, pc);
    ASSERT_ARCHIVE_OPENS(file, archive);
    const pff::NbtEntry entries[] = {node};
    EXPECT_TRUE(pff::NamedPropertyMap::load(file, entries).value().keys().empty());
  }
}

TEST(GuidText, WritesTheRegistryForm) {
  const std::array<std::uint8_t, 16> bytes{0x02, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  EXPECT_EQ(pff::guid_text(bytes), "{00062002-0000-0000-C000-000000000046}");
  // The GUID above has zeros in its second and third fields, where a wrong byte order would not
  // show. Here the bytes of every field differ.
  const auto parsed = parse_guid(kUnknownGuid);
  EXPECT_EQ(pff::guid_text(parsed), kUnknownGuid);
}

}  // namespace
