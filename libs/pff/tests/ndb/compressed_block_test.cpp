// compressed_block_test.cpp - zlib blocks of the 4 KiB format: stored or inflated by the
// trailer's inflated size, short or long output returned with a problem, and output past the
// largest size a trailer can declare refused without growing.
#include <fmt/format.h>

#include "ndb_test_support.hpp"

namespace {

using ndb_test::Bytes;
using pst_writer::BlockStorage;
using pst_writer::FileImage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

/// Text of a few kilobytes that compresses well.
Bytes compressible(std::size_t size) {
  Bytes out(size);
  // The phrase is 18 characters long, so the modulo repeats it without ever reaching the
  // terminating zero of the literal.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>("quillmere archive "[i % 18]);
  return out;
}

// The data field holds the bytes before compression, which is what a reader should give back for
// the block.
struct Compressed {
  FileImage image;
  pff::Bid bid;
  Bytes data;
};

// Compression is switched on here whatever the caller passes, so callers set only what they want
// to differ, such as a false inflated size. The data is needed by add_block first and is moved out
// only in the return.
Compressed compressed_block(Bytes data, BlockStorage storage, std::uint8_t crypt = 0) {
  pst_writer::ArchiveBuilder builder({.format = pff::PstFormat::Unicode4k, .crypt_byte = crypt});
  storage.zlib = true;
  const pff::Bid bid = builder.add_block(data, storage);
  return {builder.build(), bid, std::move(data)};
}

TEST(CompressedBlock, InflatesUnderEveryEncoding) {
  for (const std::uint8_t crypt : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
    SCOPED_TRACE(int{crypt});
    const auto [image, bid, data] = compressed_block(compressible(6000), {}, crypt);
    // This guards the test itself: if the writer had stored the text plain, the reads below would
    // pass without inflating anything.
    ASSERT_LT(image.layout().block(bid).cb, 6000) << "stored compressed";
    ASSERT_OPENS(file, image);
    EXPECT_EQ(file.read_block(bid), data);
    // The size reported is the one after inflation, not the smaller cb that the block takes in the
    // file.
    EXPECT_EQ(file.data_size(bid), 6000u);
    EXPECT_THAT(file.problems().texts(), IsEmpty());
  }
}

TEST(CompressedBlock, InflatedSizeEqualToCbMeansStored) {
  // The encoding byte is left at 0, so the bytes in the image can be compared directly with what
  // the reader returns.
  auto [image, bid, data] = compressed_block(compressible(3000), {});
  const auto& placed = image.layout().block(bid);
  // The reader has no separate flag for compression; it compares the two sizes. Making them equal
  // turns a real zlib stream into plain stored data.
  image.patch_block_trailer(bid, pst_writer::TrailerField::InflatedSize, placed.cb);
  ASSERT_OPENS(file, image);
  // The range from ib to ib + cb is the block's data alone, without the trailer.
  const Bytes stored(image.bytes().begin() + static_cast<std::ptrdiff_t>(placed.ib),
                     image.bytes().begin() + static_cast<std::ptrdiff_t>(placed.ib + placed.cb));
  EXPECT_EQ(file.read_block(bid), stored) << "returned as stored: the zlib stream itself";
}

TEST(CompressedBlock, FewerBytesThanDeclaredIsAProblem) {
  // The stream really holds 1000 bytes while the trailer is made to claim 1200.
  const auto [image, bid, data] = compressed_block(compressible(1000), {.inflated_size = 1200});
  ASSERT_OPENS(file, image);
  // All the inflated bytes are still returned; the mismatch is only recorded as a problem.
  EXPECT_EQ(file.read_block(bid), data);
  EXPECT_THAT(file.problems().texts(),
              ElementsAre(fmt::format("block {} inflated to 1000 bytes, its trailer said 1200", bid)));
}

TEST(CompressedBlock, MoreBytesThanDeclaredAreReturnedWithAProblem) {
  struct Case {
    const char* name;
    std::size_t real_size;
    std::uint16_t declared;
  };
  // The declared size does not limit the output. The last row inflates to 65535 bytes, the most a
  // 16-bit size can express, and is still returned whole.
  for (const Case c : {Case{"one byte more", 1001, 1000}, Case{"ten times more", 10000, 1000},
                       Case{"the largest size a trailer can declare", 0xFFFF, 1000}}) {
    SCOPED_TRACE(c.name);
    const auto [image, bid, data] = compressed_block(compressible(c.real_size), {.inflated_size = c.declared});
    ASSERT_OPENS(file, image);
    EXPECT_EQ(file.read_block(bid), data);
    EXPECT_THAT(file.problems().texts(), ElementsAre(fmt::format("block {} inflated to {} bytes, its trailer said {}",
                                                                 bid, c.real_size, c.declared)));
    // The size follows the real output and not the trailer, so for the first row it is 1001 and
    // not 1000.
    EXPECT_EQ(file.data_size(bid), c.real_size);
  }
}

TEST(CompressedBlock, OutputPastTheLargestDeclarableSizeIsRefused) {
  struct Case {
    const char* name;
    std::size_t real_size;
    std::uint16_t declared;
  };
  // The last case is a bomb: 4 MiB of zeros in a few kilobytes, declared as the largest size.
  for (const Case c : {Case{"one byte past", 0x10000, 1000}, Case{"a bomb", std::size_t{4} << 20, 0xFFFF}}) {
    SCOPED_TRACE(c.name);
    // The limit is the largest 16-bit value and not the declared size: 65536 bytes are refused by
    // one byte, although 1001 bytes declared as 1000 are accepted above.
    const auto [image, bid, unused] = compressed_block(Bytes(c.real_size, 0), {.inflated_size = c.declared});
    ASSERT_OPENS(file, image);
    EXPECT_THAT(
        file.read_block(bid),
        HasErrorThat(fmt::format(
            "block {} is compressed and would not inflate: output exceeds the 65535 bytes a block can declare", bid)));
    // A refusal comes back as the error of the read and is not also recorded among the file's
    // problems.
    EXPECT_THAT(file.problems().texts(), IsEmpty());
  }
}

TEST(CompressedBlock, NotAZlibStream) {
  struct Case {
    const char* name;
    Bytes stored;
  };
  // A sound stream is cut out of a written archive so that each damaged variant differs from it in
  // one respect. No encoding is set, so the stored bytes are the zlib stream itself.
  const Bytes good = [] {
    const auto [image, bid, data] = compressed_block(compressible(2000), {});
    const auto& placed = image.layout().block(bid);
    return Bytes(image.bytes().begin() + static_cast<std::ptrdiff_t>(placed.ib),
                 image.bytes().begin() + static_cast<std::ptrdiff_t>(placed.ib + placed.cb));
  }();
  // The header and the start of the data stay sound, but the stream stops before its end marker
  // and checksum.
  Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  Bytes bad_header = good;
  // The low four bits of the first zlib byte name the method, 8 for deflate, so 0x00 is refused
  // before any data is inflated.
  bad_header[0] = 0x00;
  Bytes bad_adler = good;
  // A zlib stream ends in an Adler-32 checksum. Inverting its last byte leaves the compressed data
  // intact, so the failure can come only from the final comparison.
  bad_adler.back() ^= 0xFF;
  for (const Case& c : {Case{"garbage", ndb_test::numbered_bytes(100)}, Case{"cut in half", cut},
                        Case{"bad header", bad_header}, Case{"bad checksum", bad_adler}}) {
    SCOPED_TRACE(c.name);
    pst_writer::ArchiveBuilder builder({.format = pff::PstFormat::Unicode4k});
    // The zlib option is not set, so the writer stores these bytes as given, while the trailer
    // claims 2000 inflated bytes. As that differs from the stored size, the reader tries to
    // inflate them.
    const pff::Bid bid = builder.add_block(c.stored, {.inflated_size = 2000});
    const FileImage image = builder.build();
    ASSERT_OPENS(file, image);
    const auto result = file.read_block(bid);
    EXPECT_THAT(result, HasErrorThat(StartsWith(fmt::format("block {} is compressed and would not inflate: ", bid))));
    // The check has to stop the test here, since calling error() on a result that holds a value is
    // undefined.
    ASSERT_FALSE(result.has_value());
    EXPECT_GT(result.error().text.size(), fmt::format("block {} is compressed and would not inflate: ", bid).size())
        << "the decompressor's description follows";
  }
}

TEST(CompressedBlock, UnicodeFilesIgnoreCompression) {
  // A 16-byte trailer has no inflated size: whatever the bytes, they are returned as stored.
  pst_writer::ArchiveBuilder builder;
  // 0x78 0x9C is a valid zlib header, so a reader that judged by content would try to inflate this
  // block and fail.
  const Bytes zlib_looking = {0x78, 0x9C, 0x01, 0x02, 0x03};
  const pff::Bid bid = builder.add_block(zlib_looking);
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  EXPECT_EQ(file.read_block(bid), zlib_looking);
}

TEST(CompressedBlock, InsideADataTree) {
  pst_writer::ArchiveBuilder builder({.format = pff::PstFormat::Unicode4k, .crypt_byte = 1});
  const Bytes first = compressible(5000);
  const Bytes second = ndb_test::numbered_bytes(300);
  const pff::Bid a = builder.add_block(first, {.zlib = true});
  const pff::Bid b = builder.add_block(second);
  // The total of 5300 is 5000 + 300, counted after inflation. Only the first child is compressed,
  // so the reader has to decide block by block.
  const pff::Bid x = builder.add_internal_block(pst_writer::make_data_tree_block(1, std::vector{a, b}, 5300));
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  auto blocks = file.read_node_data(x);
  ASSERT_TRUE(blocks.has_value()) << blocks.error();
  EXPECT_THAT(*blocks, ElementsAre(first, second));
}

}  // namespace
