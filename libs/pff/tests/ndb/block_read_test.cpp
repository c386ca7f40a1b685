// block_read_test.cpp - read_block: the block index, the trailer checks, the checksum, the
// two encodings and the unknown one, and offsets that run past the file or past 2^64.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ndb_test_support.hpp"
#include "pff/block_encoding.hpp"
#include "pff/checksum.hpp"

namespace {

using ndb_test::Bytes;
using ndb_test::numbered_bytes;
using pst_writer::FileImage;
using pst_writer::TrailerField;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// `data` holds the plain bytes as they were before any encoding, so a test can compare them with
// what read_block returns or with the stored bytes in `image`.
struct OneBlock {
  FileImage image;
  pff::Bid bid;
  Bytes data;
};

// Builds a file of three blocks and returns the middle one, so an index or offset that is off by
// one entry lands on a neighbour and shows up. Tests that patch the file bind the result without
// const and change `image`; `bid` and `data` then still describe the block as first built.
OneBlock one_block(std::size_t size, pff::PstFormat format = pff::PstFormat::Unicode, std::uint8_t crypt = 0) {
  pst_writer::ArchiveBuilder builder({.format = format, .crypt_byte = crypt});
  Bytes data = numbered_bytes(size, 7);
  (void)builder.add_block(numbered_bytes(30, 1));  // a neighbour, so the block is not alone
  const pff::Bid bid = builder.add_block(data);
  (void)builder.add_block(numbered_bytes(30, 2));
  // A braced list is evaluated left to right, so the file is built before `data` is moved out.
  return {builder.build(), bid, std::move(data)};
}

// Sizes run from an empty block, which still has an index entry and a trailer, up to 8176 bytes.
// Crypt byte 0 stores the bytes as they are, 1 permutes them and 2 encodes them with a key taken
// from the block id.
TEST(ReadBlock, RoundTripOfBothFormatsAndAllEncodings) {
  for (const auto format : {pff::PstFormat::Unicode, pff::PstFormat::Unicode4k}) {
    for (const std::uint8_t crypt : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
      for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{8176}}) {
        SCOPED_TRACE(fmt::format("{}, crypt {}, {} bytes", pff::format_label(format), crypt, size));
        auto [image, bid, data] = one_block(size, format, crypt);
        ASSERT_OPENS(file, image);
        EXPECT_EQ(file.read_block(bid), data);
        EXPECT_THAT(file.problems().texts(), IsEmpty()) << "checksums cover the stored (encoded) bytes";
        // The block and its two neighbours; any other count would mean an entry was lost or added
        // while the index was built.
        EXPECT_EQ(file.block_index_size().value(), 3u);
      }
    }
  }
}

TEST(ReadBlock, BlocksReadInAnyOrderAcrossTheReadAheadWindows) {
  // Some 300 KiB of blocks, several read-ahead windows' worth, read forwards, backwards, in
  // strides and alternating between the two ends, through views and as owned copies.
  pst_writer::ArchiveBuilder builder({.format = pff::PstFormat::Unicode, .crypt_byte = 1});
  std::vector<std::pair<pff::Bid, Bytes>> blocks;
  for (std::size_t i = 0; i < 48; ++i) {
    // The multiplier scatters the sizes over 100 to 8099 bytes, so blocks start and end at
    // irregular places relative to a window: block 0 has 100 bytes, block 1 has 100 + 2654435761 %
    // 8000 = 3861.
    Bytes data = numbered_bytes(100 + (i * 2654435761u) % 8000, static_cast<std::uint8_t>(i));
    const pff::Bid bid = builder.add_block(data);
    // Moved only after the builder has been given the bytes; `blocks` then keeps the plain copy
    // that later reads are compared with.
    blocks.emplace_back(bid, std::move(data));
  }
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  const std::size_t n = blocks.size();
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < n; ++i) order.push_back(i);
  // The test compares before it decrements, so the body sees n - 1 down to 0 and the unsigned
  // index never wraps inside it.
  for (std::size_t i = n; i-- > 0;) order.push_back(i);
  // 7 shares no factor with 48, so the stride visits each block once: 0, 7, ... 42, then 49 % 48 =
  // 1, and so on. Changing the block count to a multiple of 7 would leave most blocks out of this
  // pass.
  for (std::size_t i = 0; i < n; ++i) order.push_back((i * 7) % n);
  // Gives 0, 47, 1, 46 and so on to 23, 24, so nearly every read jumps far from the one before it.
  for (std::size_t i = 0; i < n / 2; ++i) {
    order.push_back(i);
    order.push_back(n - 1 - i);
  }
  for (const std::size_t i : order) {
    const auto& [bid, data] = blocks[i];
    const auto view = file.read_block_view(bid);
    ASSERT_TRUE(view.has_value()) << view.error();
    // The view is compared before the next read on the file, so the test does not rely on a view
    // outliving later reads. The four-iterator form also fails when the lengths differ.
    EXPECT_TRUE(std::equal(view->begin(), view->end(), data.begin(), data.end())) << "block " << i;
    EXPECT_EQ(file.read_block(bid), data) << "block " << i;
  }
  EXPECT_THAT(file.problems().texts(), IsEmpty());
}

TEST(ReadBlock, StoredBytesAreEncodedUnlessTheFileSaysNone) {
  for (const std::uint8_t crypt : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
    SCOPED_TRACE(int{crypt});
    const auto [image, bid, data] = one_block(64, pff::PstFormat::Unicode, crypt);
    const auto& placed = image.layout().block(bid);
    // Takes just the cb data bytes, without padding or trailer. That equals the 64 bytes of
    // `data`, which the three-iterator comparison below needs, as it does not check the second
    // range's length.
    const auto stored = image.bytes().subspan(placed.ib, placed.cb);
    EXPECT_EQ(std::equal(stored.begin(), stored.end(), data.begin()), crypt == 0);
  }
}

TEST(ReadBlock, BitZeroIsIgnoredOnBothSides) {
  pst_writer::ArchiveBuilder builder;
  const Bytes data = numbered_bytes(50);
  const pff::Bid plain = builder.add_block(data);
  const pff::Bid marked = builder.bids().next_data() | 1;  // bit 0 set in the index and trailer
  builder.add_block_as(marked, data);
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  // An odd id asked for an even entry, then an even id asked for an odd entry: the bit has to be
  // dropped both from the question and from the index and trailer.
  EXPECT_EQ(file.read_block(plain | 1), data);
  EXPECT_EQ(file.read_block(marked & ~pff::Bid{1}), data);
  EXPECT_EQ(file.read_block(marked), data);
  EXPECT_THAT(file.problems().texts(), IsEmpty());
}

TEST(ReadBlock, NotInTheIndex) {
  const auto [image, bid, data] = one_block(10);
  ASSERT_OPENS(file, image);
  EXPECT_THAT(file.read_block(bid + 0x1000), HasError(fmt::format("block {} is not in the block index", bid + 0x1000)));
  // The key drops bit 0 alone, so ids such as 4 and 6 stay different blocks. The message names the
  // id that was asked for.
  EXPECT_THAT(file.read_block(bid | 2), HasError(fmt::format("block {} is not in the block index", bid | 2)))
      << "bit 1 is part of the id";
}

TEST(ReadBlock, TheIndexIsBuiltOnceEvenWhenEmpty) {
  FileImage image = one_block(10).image;
  image.patch_header_field(pst_writer::HeaderField::BlockRootIb, 0);
  // Without fresh checksums the header itself would no longer match, and the test would not
  // isolate the damaged block tree root.
  image.refresh_header_checksums();
  ASSERT_OPENS(file, image);
  EXPECT_THAT(file.read_block(0x104), HasError("block 260 is not in the block index"));
  EXPECT_THAT(file.read_block(0x108), HasError("block 264 is not in the block index"));
  // Counted after two failed reads: an empty index has to be remembered as built, or the second
  // read would walk the bad root again and report a second problem.
  EXPECT_EQ(file.problems().total(), 1u) << "the damaged root is met once, not at every read";
}

TEST(ReadBlock, LaterIndexEntryOfTheSameKeyWins) {
  pst_writer::ArchiveBuilder builder;
  const pff::Bid first = builder.add_block(numbered_bytes(10, 1));
  const pff::Bid second = builder.add_block(numbered_bytes(10, 2));
  // Built once just to learn where `second` is placed; the same builder then gets the extra entry
  // and builds the file under test.
  FileImage probe = builder.build();
  // A second entry for `first` (bit 0 set, so it sorts after it) that points at `second`'s place.
  builder.add_block_entry({first | 1, probe.layout().block(second).ib, 10, 1});
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  // Three entries but two keys, since `first` and `first | 1` share one.
  EXPECT_EQ(file.block_index_size().value(), 2u);
  // The error is the proof that the later entry won: the read went to the place of `second` and
  // found its id in the trailer. Had the earlier entry been kept, the read would have succeeded.
  EXPECT_THAT(file.read_block(first),
              HasError(fmt::format("block at offset {} identifies as {} but the index called it {}",
                                   image.layout().block(second).ib, second, first)));
}

TEST(ReadBlock, TrailerSitsAtTheEndOfTheRoundedSize) {
  struct Case {
    pff::PstFormat format;
    std::uint64_t size_on_disk;  // 100 + trailer, rounded up to the alignment
  };
  for (const Case c : {Case{pff::PstFormat::Unicode, 128}, Case{pff::PstFormat::Unicode4k, 512}}) {
    SCOPED_TRACE(pff::format_label(c.format));
    const auto [sound, bid, data] = one_block(100, c.format);
    const auto& placed = sound.layout().block(bid);
    ASSERT_EQ(placed.size_on_disk, c.size_on_disk);
    // The trailer is found by counting back from the rounded end, not forward from the data: with
    // 100 bytes in the Unicode format, the block ends at ib + 128 and the trailer fills the last
    // bytes before that.
    const std::uint64_t trailer = placed.ib + c.size_on_disk - sound.layout().pages().block_trailer_size;
    {
      SCOPED_TRACE("the padding is not read");
      FileImage image = sound;
      // The first and the last padding byte, the two that a checksum range or trailer offset wrong
      // by one would touch.
      image.patch_u8(placed.ib + 100, 0xAA);
      image.patch_u8(trailer - 1, 0xAA);
      ASSERT_OPENS(file, image);
      EXPECT_EQ(file.read_block(bid), data);
    }
    {
      SCOPED_TRACE("the trailer's cb is not read");
      FileImage image = sound;
      // The length comes from the index entry, so the read still returns 100 bytes.
      image.patch_u16(trailer + pff::trailer::kCb, 9999);
      ASSERT_OPENS(file, image);
      EXPECT_EQ(file.read_block(bid), data);
    }
    {
      SCOPED_TRACE("the trailer's bid is");
      FileImage image = sound;
      // A wrong id is an error and yields no data, unlike a wrong checksum, which is reported as a
      // problem while the data is still returned.
      image.patch_u64(trailer + pff::trailer::kBid, bid + 4);
      ASSERT_OPENS(file, image);
      EXPECT_THAT(file.read_block(bid),
                  HasError(fmt::format("block at offset {} identifies as {} but the index called it {}", placed.ib,
                                       bid + 4, bid)));
    }
  }
}

TEST(ReadBlock, TrailerBidWithBitZeroSetIsAccepted) {
  auto [image, bid, data] = one_block(40);
  // The trailer now differs from the index in bit 0 alone, so the comparison has to ignore that
  // bit on the trailer's side.
  image.patch_block_trailer(bid, TrailerField::Bid, bid | 1);
  ASSERT_OPENS(file, image);
  EXPECT_EQ(file.read_block(bid), data);
}

TEST(ReadBlock, WrongChecksumIsAProblemAndTheDataStillDecodes) {
  for (const std::uint8_t crypt : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
    SCOPED_TRACE(int{crypt});
    auto [image, bid, data] = one_block(40, pff::PstFormat::Unicode, crypt);
    const auto& placed = image.layout().block(bid);
    image.patch_block_trailer(bid, TrailerField::Crc, 0xCAFEF00D);
    ASSERT_OPENS(file, image);
    EXPECT_EQ(file.read_block(bid), data);
    // The computed value is taken over the encoded bytes in the file, not over the decoded `data`.
    // ElementsAre also demands that one read reports the problem exactly once.
    EXPECT_THAT(
        file.problems().texts(),
        ElementsAre(fmt::format("block {} at offset {} fails its checksum (stored 0xCAFEF00D, computed 0x{:08X})", bid,
                                placed.ib, pff::pst_checksum(image.bytes().subspan(placed.ib, placed.cb)))));
  }
}

TEST(ReadBlock, EmptyBlockChecksumIsZero) {
  auto [image, bid, data] = one_block(0);
  // The checksum starts at 0 and no bytes change it, so any nonzero stored value must be reported;
  // an empty block does not skip the check.
  image.patch_block_trailer(bid, TrailerField::Crc, 5);
  ASSERT_OPENS(file, image);
  EXPECT_EQ(file.read_block(bid), Bytes{});
  EXPECT_THAT(
      file.problems().texts(),
      ElementsAre(fmt::format("block {} at offset {} fails its checksum (stored 0x00000005, computed 0x00000000)", bid,
                              image.layout().block(bid).ib)));
}

TEST(ReadBlock, RunningPastTheEndOfTheFile) {
  auto [sound, bid, data] = one_block(100);
  const std::uint64_t size = sound.bytes().size();
  const std::uint64_t entry = sound.layout().block_entry(bid);
  struct Case {
    const char* name;
    std::uint64_t ib;
    std::uint16_t cb;
  };
  // The 100-byte block takes 128 bytes on disk, so an offset of size - 127 ends at size + 1, the
  // smallest possible overrun.
  for (const Case c : {Case{"just past the end", size - 127, 100}, Case{"far past", size * 10, 100},
                       Case{"cb too large", size - 512, 8000}}) {
    SCOPED_TRACE(c.name);
    FileImage image = sound;
    // In an index entry the 8-byte offset follows the 8-byte id, and the 2-byte length follows at
    // 16.
    image.patch_u64(entry + 8, c.ib);
    image.patch_u16(entry + 16, c.cb);
    // The patch changed an index page, so its checksum is renewed; the overrun is then the one
    // thing wrong with the file.
    image.refresh_page_checksum(image.layout().block_tree.root.ib);
    ASSERT_OPENS(file, image);
    // The limit applies to the rounded size with the trailer, not to ib + cb.
    const std::uint64_t end = c.ib + image.layout().pages().block_size_on_disk(c.cb);
    EXPECT_THAT(file.read_block(bid),
                HasError(fmt::format("block {} runs to offset {} but the file ends at {}", bid, end, size)));
  }
  {
    SCOPED_TRACE("ending exactly at the end of the file is fine");
    FileImage image = sound;
    // size - 128 + 128 is exactly the file size, which the bounds check must let through. The read
    // then fails on the id, because the trailer found there belongs to something else.
    image.patch_u64(entry + 8, size - 128);
    image.refresh_page_checksum(image.layout().block_tree.root.ib);
    ASSERT_OPENS(file, image);
    EXPECT_THAT(file.read_block(bid), HasErrorThat(StartsWith("block at offset"))) << "read, then not recognised";
  }
}

TEST(ReadBlock, OffsetNearTheTopOfTheAddressSpaceDoesNotWrap) {
  // Adding 128 wraps these to 127, 63 and 0, each of which would pass a plain comparison with the
  // file size.
  for (const std::uint64_t ib : {UINT64_MAX, UINT64_MAX - 64, UINT64_MAX - 127}) {
    SCOPED_TRACE(ib);
    auto [image, bid, data] = one_block(100);
    image.patch_u64(image.layout().block_entry(bid) + 8, ib);
    image.refresh_page_checksum(image.layout().block_tree.root.ib);
    ASSERT_OPENS(file, image);
    const auto result = file.read_block(bid);
    // ib + 128 wraps to a small number below the file size; the check must not be fooled.
    const std::string wrapped = fmt::format(" {} ", ib + 128);
    // The printed end offset is left open; the text before and after it is fixed, and the wrapped
    // value is ruled out.
    EXPECT_THAT(result, HasErrorThat(StartsWith(fmt::format("block {} runs to offset ", bid))));
    EXPECT_THAT(result, HasErrorThat(EndsWith(fmt::format(" but the file ends at {}", image.bytes().size()))));
    // The spaces around the number keep a short one such as 0 from matching a digit inside a
    // longer number.
    EXPECT_THAT(result, HasErrorThat(Not(::testing::HasSubstr(wrapped))));
  }
}

// --- Encodings ----------------------------------------------------------------------------------

TEST(ReadBlock, CyclicKeyIsTheRequestedBlockId) {
  pst_writer::ArchiveBuilder builder({.crypt_byte = 2});
  const Bytes stored = numbered_bytes(64, 3);
  // Stored without encoding, so both blocks hold identical bytes on disk and any difference after
  // reading comes from the key.
  const pff::Bid first = builder.add_block(stored, {.encode = false});
  const pff::Bid second = builder.add_block(stored, {.encode = false});
  const pff::Bid xblock =
      builder.add_internal_block(pst_writer::make_data_tree_block(1, std::vector{first, second}, 128));
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  auto a = file.read_block(first);
  auto b = file.read_block(second);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b) << "the same stored bytes decode differently under different ids";
  Bytes expected = stored;
  // The expected bytes are worked out apart from the reader, with the block's own id as key.
  pff::cyclic_decode(expected, static_cast<std::uint32_t>(first));
  EXPECT_EQ(*a, expected);
  EXPECT_EQ(file.read_block(xblock), pst_writer::make_data_tree_block(1, std::vector{first, second}, 128))
      << "internal blocks are returned as stored";
}

TEST(ReadBlock, CyclicKeyTakesTheLowThirtyTwoBits) {
  pst_writer::ArchiveBuilder builder({.crypt_byte = 2});
  const Bytes data = numbered_bytes(32);
  const pff::Bid high = (pff::Bid{0x1234} << 32) | 0x400;
  builder.add_block_as(high, data);
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  EXPECT_EQ(file.read_block(high), data);
  Bytes stored(image.bytes().begin() + static_cast<std::ptrdiff_t>(image.layout().block(high).ib),
               image.bytes().begin() + static_cast<std::ptrdiff_t>(image.layout().block(high).ib + 32));
  // The round trip above would also pass if writer and reader shared a wrong key. Decoding the raw
  // bytes with 0x400, the low half of 0x123400000400, pins down which bits are used.
  pff::cyclic_decode(stored, 0x400);
  EXPECT_EQ(stored, data);
}

TEST(ReadBlock, PermuteDecodesThroughTheTable) {
  pst_writer::ArchiveBuilder builder({.crypt_byte = 1});
  // One byte of each value, so the read goes through all 256 entries of the decoding table.
  Bytes every_byte(256);
  for (std::size_t i = 0; i < 256; ++i) every_byte[i] = static_cast<std::uint8_t>(i);
  const pff::Bid bid = builder.add_block(every_byte, {.encode = false});
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  Bytes expected = every_byte;
  pff::permute_decode(expected);
  EXPECT_EQ(file.read_block(bid), expected);
  // Guards the check above: if decoding changed nothing, it would pass without showing that the
  // reader decodes at all.
  EXPECT_NE(expected, every_byte);
}

TEST(ReadBlock, UnknownEncodingFailsDataBlocksOnly) {
  // 3 is the first value after the known methods 0 to 2. The file still opens with it; the error
  // comes when a data block is read.
  for (const std::uint8_t crypt : {std::uint8_t{3}, std::uint8_t{0x7F}}) {
    SCOPED_TRACE(int{crypt});
    pst_writer::ArchiveBuilder builder({.crypt_byte = crypt});
    const pff::Bid data = builder.add_block(numbered_bytes(20));
    const Bytes slblock = pst_writer::make_slblock(std::vector<pst_writer::SubnodeEntry>{{0x3F, data, 0}});
    const pff::Bid sub = builder.add_internal_block(slblock);
    const FileImage image = builder.build();
    ASSERT_OPENS(file, image);
    EXPECT_THAT(file.read_block(data),
                HasError(fmt::format("block {} uses unknown encoding method 0x{:02X}", data, crypt)));
    // Internal blocks are stored unencoded, so the unknown method does not matter to them. The
    // subnode tree below can therefore be read too, although the data block its entry names
    // cannot.
    EXPECT_EQ(file.read_block(sub), slblock);
    auto map = file.read_subnode_tree(sub);
    ASSERT_TRUE(map.has_value()) << map.error();
    EXPECT_EQ(map->size(), 1u);
  }
}

}  // namespace
