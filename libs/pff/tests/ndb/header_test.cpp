// header_test.cpp - opening a file: the refusals of PstFile::open and the header problems it
// records, each from a sound written archive with one header field changed.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include <string>
#include <vector>

#include "ndb_test_support.hpp"
#include "pff/checksum.hpp"

namespace {

using ndb_test::Bytes;
using pst_writer::HeaderField;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The smallest archive the tests need: one node, its own parent, with one data block of 40 bytes.
// It opens without any problem, so whatever a test finds after changing a field is due to that
// change.
pst_writer::FileImage sound_archive(pff::PstFormat format = pff::PstFormat::Unicode) {
  pst_writer::ArchiveBuilder builder({.format = format});
  builder.add_node({.nid = 0x122, .bid_data = builder.add_block(ndb_test::numbered_bytes(40)), .nid_parent = 0x122});
  return builder.build();
}

/// The first `size` bytes of a file that starts with the signature, then wVer at 10 if it fits.
Bytes signed_prefix(std::size_t size, std::uint16_t version) {
  Bytes bytes(size, 0);
  const Bytes magic = {0x21, 0x42, 0x44, 0x4E};
  // The copy is cut to the size asked for, so a prefix of fewer than four bytes gets only part of
  // the signature and is not written past its end.
  std::copy(magic.begin(), magic.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(4, size)), bytes.begin());
  // The version takes bytes 10 and 11, so it needs a size of at least 12. For a smaller prefix the
  // version argument has no effect.
  if (size >= 12) pst_writer::put_le(std::span<std::uint8_t>(bytes), 10, version);
  return bytes;
}

// --- Refusals ----------------------------------------------------------------------------------

TEST(PstOpenRefusal, ShortAndUnsignedFiles) {
  const std::string not_pst = "This is not a PST or OST file (no !BDN signature).";
  struct Case {
    const char* name;
    Bytes bytes;
    std::string text;
  };
  const pst_writer::FileImage sound = sound_archive();
  Bytes wrong_magic(sound.bytes().begin(), sound.bytes().end());
  // Everything else in the archive stays sound, so the refusal can come only from the fourth byte
  // of the signature.
  wrong_magic[3] = 'X';
  // The rows follow the order of the checks: signature first, then version, then length. That is
  // why 300 bytes give three different answers: too short for version 23, ANSI for 14 and
  // unrecognised for 24. At 11 bytes there is no whole version to judge, so the length is
  // reported.
  const std::vector<Case> cases = {
      {"empty file", {}, not_pst},
      {"three bytes of the signature", {0x21, 0x42, 0x44}, not_pst},
      {"a whole archive with a wrong signature", wrong_magic, not_pst},
      {"signature alone", signed_prefix(4, 0),
       "The file has a PST/OST signature but is only 4 bytes, too short for a header."},
      {"11 bytes", signed_prefix(11, 0),
       "The file has a PST/OST signature but is only 11 bytes, too short for a header."},
      {"300 bytes of a Unicode header", signed_prefix(300, 23),
       "The file has a PST/OST signature but is only 300 bytes, too short for a header."},
      {"563 bytes of a 4 KiB-format header", signed_prefix(563, 36),
       "The file has a PST/OST signature but is only 563 bytes, too short for a header."},
      // The version is judged before the length.
      {"300 bytes of an ANSI header", signed_prefix(300, 14),
       "This is an Outlook 97\u20132002 ANSI PST file, which Quillmere does not support. Quillmere supports "
       "Unicode PST files, the format Outlook 2003 and later create."},
      {"300 bytes with version 24", signed_prefix(300, 24), "Unrecognised PST/OST format version 24."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = ndb_test::open_bytes(c.bytes);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().to_string(), c.text);
  }
}

TEST(PstOpenRefusal, VariantsCarryTheirValues) {
  // Callers can get at the values as well as the text, so the byte count is read here from the
  // reason itself.
  auto short_file = ndb_test::open_bytes(signed_prefix(7, 0));
  ASSERT_FALSE(short_file.has_value());
  ASSERT_TRUE(short_file.error().is<pff::PstOpenError::TooShort>());
  EXPECT_EQ(std::get<pff::PstOpenError::TooShort>(short_file.error().reason).byte_count, 7u);

  // Both versions count as ANSI, and the error keeps which one it was. The header checksums are
  // left stale on purpose: a wrong checksum is only a recorded problem and does not come ahead of
  // this refusal.
  for (const std::uint16_t version : {std::uint16_t{14}, std::uint16_t{15}}) {
    pst_writer::FileImage image = sound_archive();
    image.patch_header_field(HeaderField::Version, version);
    auto file = ndb_test::open_bytes(image.bytes());
    ASSERT_FALSE(file.has_value());
    ASSERT_TRUE(file.error().is<pff::PstOpenError::Ansi>());
    EXPECT_EQ(std::get<pff::PstOpenError::Ansi>(file.error().reason).version, version);
  }
  // The values sit right beside the accepted ones: 22 and 24 around 23, 35 and 38 around 36 and
  // 37. A range check that was too generous by one would let one of them through.
  for (const std::uint16_t version : {std::uint16_t{0}, std::uint16_t{22}, std::uint16_t{24}, std::uint16_t{35},
                                      std::uint16_t{38}, std::uint16_t{0xFFFF}}) {
    SCOPED_TRACE(version);
    pst_writer::FileImage image = sound_archive();
    image.patch_header_field(HeaderField::Version, version);
    auto file = ndb_test::open_bytes(image.bytes());
    ASSERT_FALSE(file.has_value());
    ASSERT_TRUE(file.error().is<pff::PstOpenError::UnknownVersion>());
    EXPECT_EQ(file.error().to_string(), fmt::format("Unrecognised PST/OST format version {}.", version));
  }
}

TEST(PstOpenRefusal, MissingFileIsIo) {
  auto file = pff::PstFile::open("/nonexistent-quillmere-folder/archive.pst");
  ASSERT_FALSE(file.has_value());
  ASSERT_TRUE(file.error().is<pff::PstOpenError::Io>());
  EXPECT_THAT(file.error().to_string(), StartsWith("could not read the file: "));
  // The text has to be longer than the fixed prefix, so some description of the failure follows.
  // Its wording depends on the system and is not compared.
  EXPECT_GT(file.error().to_string().size(), std::string("could not read the file: ").size());
}

TEST(PstOpenRefusal, WhatIsNotARegularFileIsNotPstAndNeverWaits) {
  // The FIFO has no writer: a blocking open would wait for one forever.
  auto fifo = pst_writer::TempFile::create("quillmere-fifo");
  ASSERT_TRUE(fifo.has_value()) << fifo.error();
  // The temporary file serves only to get an unused path. It has to go first, because mkfifo fails
  // on a path that exists.
  std::filesystem::remove(fifo->path());
  ASSERT_EQ(::mkfifo(fifo->path().c_str(), 0600), 0);
  for (const std::filesystem::path& path : {fifo->path(), std::filesystem::path("/dev/null")}) {
    SCOPED_TRACE(path.string());
    // The open runs on its own thread so that a blocked one can be noticed. The explicit launch
    // policy matters: a deferred task would not start until it was waited for.
    auto opening = std::async(std::launch::async, [&] { return pff::PstFile::open(path); });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Opening the other end lets a stuck reader go on. Without this, the future's destructor
      // would wait for the open forever and the failure would never be reported. The non-blocking
      // flag keeps this open from waiting in its turn.
      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      // The writer stays open until the reader has returned, so it is closed only after this wait.
      opening.wait();
      if (writer >= 0) ::close(writer);
      FAIL() << "the open waited";
    }
    auto file = opening.get();
    ASSERT_FALSE(file.has_value());
    // The FIFO and the device can both be opened, so they count as something that is not a PST
    // file and not as a read error.
    EXPECT_TRUE(file.error().is<pff::PstOpenError::NotPst>()) << file.error().to_string();
  }
}

// --- Facts of a sound header -------------------------------------------------------------------

TEST(PstOpenFacts, SoundFilesOfBothFormats) {
  struct Case {
    pff::PstFormat format;
    std::uint16_t version;
    std::size_t page_size;
    std::size_t alignment;
  };
  // Versions 36 and 37 are the same format with the same layout. The writer is given only the
  // format, so the version is patched in afterwards.
  for (const Case c : {Case{pff::PstFormat::Unicode, 23, 512, 64}, Case{pff::PstFormat::Unicode4k, 36, 4096, 512},
                       Case{pff::PstFormat::Unicode4k, 37, 4096, 512}}) {
    SCOPED_TRACE(c.version);
    pst_writer::FileImage image = sound_archive(c.format);
    image.patch_header_field(HeaderField::Version, c.version);
    // The version lies in the range the checksums cover, so they have to be renewed or the list of
    // problems would not be empty.
    image.refresh_header_checksums();
    ASSERT_OPENS(file, image);
    EXPECT_THAT(file.problems().texts(), IsEmpty());
    EXPECT_EQ(file.problems().total(), 0u);
    EXPECT_EQ(file.format(), c.format);
    EXPECT_EQ(file.version(), c.version);
    EXPECT_EQ(file.layout().page_size, c.page_size);
    EXPECT_EQ(file.layout().block_alignment, c.alignment);
    EXPECT_FALSE(file.is_ost());
    EXPECT_EQ(file.crypt_method(), pff::CryptMethod::None);
    EXPECT_EQ(file.file_size(), image.bytes().size());
    // In a sound file the size the header states and the real size agree. They are separate values
    // and differ in a truncated file.
    EXPECT_EQ(file.header_file_eof(), image.bytes().size());
    // Both roots are compared with the offsets the writer recorded, so swapping the two fields in
    // the reader would be noticed.
    EXPECT_EQ(file.node_btree_root(), image.layout().node_tree.root);
    EXPECT_EQ(file.block_btree_root(), image.layout().block_tree.root);
  }
}

TEST(PstOpenFacts, CryptMethodByte) {
  struct Case {
    std::uint8_t byte;
    pff::CryptMethod method;
  };
  // All values above 2 become Unknown, so the raw byte is what still tells 3, 7 and 0xFF apart.
  for (const Case c : {Case{0, pff::CryptMethod::None}, Case{1, pff::CryptMethod::Permute},
                       Case{2, pff::CryptMethod::Cyclic}, Case{3, pff::CryptMethod::Unknown},
                       Case{7, pff::CryptMethod::Unknown}, Case{0xFF, pff::CryptMethod::Unknown}}) {
    SCOPED_TRACE(int{c.byte});
    pst_writer::FileImage image = sound_archive();
    image.patch_header_field(HeaderField::CryptMethod, c.byte);
    image.refresh_header_checksums();
    ASSERT_OPENS(file, image);
    EXPECT_EQ(file.crypt_method(), c.method);
    EXPECT_EQ(file.raw_crypt_byte(), c.byte);
    EXPECT_THAT(file.problems().texts(), IsEmpty()) << "an unknown method is not a header problem";
  }
}

// --- Header problems: one mutation each, checksums refreshed unless the checksum is the point --

/// Stands for "the size of the written file" in the table below.
constexpr std::uint64_t kFileSize = UINT64_MAX;

// One row is one changed field and the exact list of problems it should cause. An empty list means
// that the value is acceptable.
struct HeaderMutation {
  const char* name;
  HeaderField field;
  std::uint64_t value;
  bool is_ost = false;
  std::vector<std::string> problems;
};

class HeaderProblem : public ::testing::TestWithParam<HeaderMutation> {};

TEST_P(HeaderProblem, RecordedAndTheFileOpens) {
  // The row is applied to a fresh archive, so no change carries over from one case to the next.
  const HeaderMutation& m = GetParam();
  pst_writer::FileImage image = sound_archive();
  const std::uint64_t size = image.bytes().size();
  // The table is built before any archive exists, so the real size is put in here. As a result a
  // row cannot use the largest 64-bit value for itself.
  const std::uint64_t value = m.value == kFileSize ? size : m.value;
  image.patch_header_field(m.field, value);
  // Without this, rows that change a checksummed field would report checksum problems besides
  // their own.
  image.refresh_header_checksums();
  ASSERT_OPENS(file, image);
  EXPECT_EQ(file.problems().texts(), m.problems);
  EXPECT_EQ(file.problems().total(), m.problems.size());
  EXPECT_EQ(file.is_ost(), m.is_ost);
}

// The client signature is little-endian, so 0x4F53 is the bytes 'S', 'O', and it is the only value
// here that makes the file an OST. An end of file equal to the real size or below it, such as
// 1024, is accepted; only a larger one means truncation. Case names become test names and have to
// be unique.
INSTANTIATE_TEST_SUITE_P(
    OneField, HeaderProblem,
    ::testing::Values(
        HeaderMutation{"ClientSO", HeaderField::ClientMagic, 0x4F53, true, {}},
        HeaderMutation{"ClientSM", HeaderField::ClientMagic, 0x4D53, false, {}},
        HeaderMutation{"ClientQM",
                       HeaderField::ClientMagic,
                       0x4D51,
                       false,
                       {"header client signature is 0x4D51, expected 'SM' or 'SO' \u2014 file may be damaged"}},
        HeaderMutation{"ClientZero",
                       HeaderField::ClientMagic,
                       0,
                       false,
                       {"header client signature is 0x0000, expected 'SM' or 'SO' \u2014 file may be damaged"}},
        HeaderMutation{"Sentinel7F",
                       HeaderField::Sentinel,
                       0x7F,
                       false,
                       {"header sentinel is 0x7F, expected 0x80 \u2014 header may be damaged"}},
        HeaderMutation{"Sentinel00",
                       HeaderField::Sentinel,
                       0x00,
                       false,
                       {"header sentinel is 0x00, expected 0x80 \u2014 header may be damaged"}},
        HeaderMutation{"EofEqualToSize", HeaderField::FileEof, kFileSize, false, {}},
        HeaderMutation{"EofSmaller", HeaderField::FileEof, 1024, false, {}},
        HeaderMutation{"AmapValid1", HeaderField::AmapValid, 1, false, {}},
        HeaderMutation{"AmapInvalid",
                       HeaderField::AmapValid,
                       0,
                       false,
                       {"allocation map is marked invalid \u2014 the file was not closed cleanly"}}),
    [](const ::testing::TestParamInfo<HeaderMutation>& param_info) { return std::string(param_info.param.name); });

TEST(HeaderProblemText, TruncationNamesBothSizes) {
  pst_writer::FileImage image = sound_archive();
  const std::uint64_t size = image.bytes().size();
  // One byte more than is present is the smallest truncation there can be. The expected text needs
  // the real size, which is why this case is not a row in the table.
  image.patch_header_field(HeaderField::FileEof, size + 1);
  image.refresh_header_checksums();
  ASSERT_OPENS(file, image);
  EXPECT_THAT(file.problems().texts(),
              ElementsAre(fmt::format("file is truncated: header says {} bytes, {} present", size + 1, size)));
  // The header's claim is kept as it was read and not reduced to the size of the file.
  EXPECT_EQ(file.header_file_eof(), size + 1);
}

TEST(HeaderChecksum, EachChecksumCoversItsOwnRange) {
  const pst_writer::FileImage sound = sound_archive();
  // In a sound archive the stored checksums equal the computed ones, so these two values also
  // serve below as what "the bytes give" when only a stored checksum is changed.
  const auto stored = [&](std::size_t offset) { return pff::read_le_unchecked<std::uint32_t>(sound.bytes(), offset); };
  const std::uint32_t partial = stored(pff::header::kCrcPartial);
  const std::uint32_t full = stored(pff::header::kCrcFull);

  {
    SCOPED_TRACE("stored partial checksum wrong");
    pst_writer::FileImage image = sound;
    // Only one problem follows, which shows that the stored partial checksum lies outside the
    // range of the full one. Otherwise changing it would upset both.
    image.patch_u32(pff::header::kCrcPartial, partial ^ 1);
    ASSERT_OPENS(file, image);
    EXPECT_THAT(file.problems().texts(),
                ElementsAre(fmt::format("header partial checksum is 0x{:08X} but the bytes give 0x{:08X}", partial ^ 1,
                                        partial)));
  }
  {
    SCOPED_TRACE("stored full checksum wrong");
    pst_writer::FileImage image = sound;
    // In the same way, the stored full checksum belongs to neither range, so replacing it leaves
    // the partial checksum correct.
    image.patch_u32(pff::header::kCrcFull, 0xDEADBEEF);
    ASSERT_OPENS(file, image);
    EXPECT_THAT(file.problems().texts(),
                ElementsAre(fmt::format("header full checksum is 0xDEADBEEF but the bytes give 0x{:08X}", full)));
  }
  // Byte 478 is the last of the partial range, 479 the first only the full checksum covers.
  for (const std::size_t offset : {std::size_t{300}, std::size_t{478}}) {
    SCOPED_TRACE(fmt::format("byte {} changed: both checksums fail, partial first", offset));
    pst_writer::FileImage image = sound;
    // Flipping a bit guarantees a change whatever the byte held before; writing a fixed value
    // might happen to match it.
    image.patch_u8(offset, static_cast<std::uint8_t>(sound.bytes()[offset] ^ 0x01));
    ASSERT_OPENS(file, image);
    // The expected values are computed from the changed image, while the stored ones are still
    // those of the sound archive.
    const auto computed = [&](std::size_t length) {
      return pff::pst_checksum(image.bytes().subspan(pff::header::kCrcStart, length));
    };
    EXPECT_THAT(file.problems().texts(),
                ElementsAre(fmt::format("header partial checksum is 0x{:08X} but the bytes give 0x{:08X}", partial,
                                        computed(pff::header::kCrcPartialLength)),
                            fmt::format("header full checksum is 0x{:08X} but the bytes give 0x{:08X}", full,
                                        computed(pff::header::kCrcFullLength))));
  }
  // Bytes 479 and 523 are the two ends of the part that only the full checksum covers, so a range
  // that was one byte off at either end would show.
  for (const std::size_t offset : {std::size_t{479}, std::size_t{523}}) {
    SCOPED_TRACE(fmt::format("byte {} changed: only the full checksum fails", offset));
    pst_writer::FileImage image = sound;
    image.patch_u8(offset, static_cast<std::uint8_t>(sound.bytes()[offset] ^ 0x01));
    ASSERT_OPENS(file, image);
    EXPECT_THAT(file.problems().texts(),
                ElementsAre(fmt::format(
                    "header full checksum is 0x{:08X} but the bytes give 0x{:08X}", full,
                    pff::pst_checksum(image.bytes().subspan(pff::header::kCrcStart, pff::header::kCrcFullLength)))));
  }
  {
    SCOPED_TRACE("byte 524 on is outside both");
    pst_writer::FileImage image = sound;
    // The change brings no problem of any kind, so damage in this part of the file goes unnoticed
    // when it is opened.
    image.patch_u8(540, 0x5A);
    ASSERT_OPENS(file, image);
    EXPECT_THAT(file.problems().texts(), IsEmpty());
  }
}

TEST(HeaderProblemOrder, AllSixInTheirOrder) {
  pst_writer::FileImage image = sound_archive();
  const std::uint64_t size = image.bytes().size();
  image.patch_header_field(HeaderField::ClientMagic, 0x1234);
  image.patch_header_field(HeaderField::Sentinel, 0x81);
  // The size is patched third but its problem is expected fifth: the order of the problems is
  // fixed by the reader and not by where the changes were made.
  image.patch_header_field(HeaderField::FileEof, size + 100);
  image.patch_header_field(HeaderField::AmapValid, 0);
  // Both checksums are set to wrong values by hand and must not be refreshed afterwards, which
  // would overwrite them and remove two of the six problems.
  image.patch_header_field(HeaderField::CrcPartial, 1);
  image.patch_header_field(HeaderField::CrcFull, 2);
  ASSERT_OPENS(file, image);
  // This has to run after the patches above, since the checksums reported for the bytes are those
  // of the changed header.
  const auto computed = [&](std::size_t length) {
    return pff::pst_checksum(image.bytes().subspan(pff::header::kCrcStart, length));
  };
  EXPECT_THAT(file.problems().texts(),
              ElementsAre("header client signature is 0x1234, expected 'SM' or 'SO' \u2014 file may be damaged",
                          "header sentinel is 0x81, expected 0x80 \u2014 header may be damaged",
                          fmt::format("header partial checksum is 0x00000001 but the bytes give 0x{:08X}",
                                      computed(pff::header::kCrcPartialLength)),
                          fmt::format("header full checksum is 0x00000002 but the bytes give 0x{:08X}",
                                      computed(pff::header::kCrcFullLength)),
                          fmt::format("file is truncated: header says {} bytes, {} present", size + 100, size),
                          "allocation map is marked invalid \u2014 the file was not closed cleanly"));
  EXPECT_EQ(file.problems().total(), 6u);
}

TEST(HeaderTrust, AbsurdRootsOpenAndFailLater) {
  pst_writer::FileImage image = sound_archive();
  // Opening does not judge where the roots point. The second value is chosen near the top of the
  // range: adding a page of 512 bytes to it wraps around to 503, which a careless bounds check
  // would accept.
  image.patch_header_field(HeaderField::NodeRootIb, UINT64_MAX);
  image.patch_header_field(HeaderField::BlockRootIb, UINT64_MAX - 8);
  // The claimed size is the largest possible, so the root offsets cannot be found wrong by
  // comparing them with the header's own end of file.
  image.patch_header_field(HeaderField::FileEof, UINT64_MAX);
  image.refresh_header_checksums();
  ASSERT_OPENS(file, image);
  EXPECT_EQ(file.problems().total(), 1u);  // the truncation problem only
}

}  // namespace
