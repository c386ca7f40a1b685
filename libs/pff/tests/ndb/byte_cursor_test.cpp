// byte_cursor_test.cpp - the little-endian cursor every record of the file is read through, and
// its sticky error: once a read does not fit, nothing later is taken.
#include "pff/byte_cursor.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace {

using pff::ByteCursor;

// Each byte holds its own offset plus one, so an expected value shows which offsets it came from:
// 0x0302 is offsets 1 and 2, low byte first. The length of 15 is 1 + 2 + 4 + 8, one read of each
// width with nothing left over.
constexpr std::array<std::uint8_t, 15> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                                 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

TEST(ByteCursor, ReadsLittleEndianFieldsInTurn) {
  ByteCursor c(kBytes);
  EXPECT_EQ(c.u8(), 0x01u);
  EXPECT_EQ(c.u16(), 0x0302u);
  EXPECT_EQ(c.u32(), 0x07060504u);
  EXPECT_EQ(c.u64(), 0x0F0E0D0C0B0A0908u);
  EXPECT_TRUE(c.ok());
  EXPECT_EQ(c.position(), kBytes.size());
  EXPECT_EQ(c.remaining(), 0u);
}

TEST(ByteCursor, AReadPastTheEndFailsAndEveryLaterReadFailsToo) {
  struct Case {
    const char* name;
    std::size_t start;
    std::function<std::uint64_t(ByteCursor&)> read;  // does not fit at `start`
  };
  // A fixed-width row starts one byte short of its need: u32 at 12 leaves 3 of the 15 bytes. Every
  // callback widens its result to 64 bits so that one loop can check them all.
  const std::vector<Case> cases = {
      {"u16 with one byte left", 14, [](ByteCursor& c) { return c.u16(); }},
      {"u32 with three bytes left", 12, [](ByteCursor& c) { return c.u32(); }},
      {"u64 with seven bytes left", 8, [](ByteCursor& c) { return c.u64(); }},
      {"u8 at the end", 15, [](ByteCursor& c) { return c.u8(); }},
      {"bytes one more than left", 10, [](ByteCursor& c) { return c.bytes(6).size(); }},
      {"skip one more than left", 10,
       [](ByteCursor& c) {
         // The callback supplies the 0 itself after skip, so this row rests on the ok() and
         // position() checks.
         c.skip(6);
         return std::uint64_t{0};
       }},
      {"bytes of the largest count", 0,
       [](ByteCursor& c) { return c.bytes(std::numeric_limits<std::size_t>::max()).size(); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ByteCursor c(kBytes, test.start);
    // A start of 15 equals the buffer size and is still valid, so the failure checked below comes
    // from the read and not from the construction.
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(test.read(c), 0u) << "a read that does not fit gives 0 (or no bytes)";
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(c.position(), test.start) << "the position stays where the read began";
    // A failed cursor reports nothing left even where unread bytes exist, such as the seven after
    // offset 8.
    EXPECT_EQ(c.remaining(), 0u);
    EXPECT_EQ(c.u8(), 0u) << "later reads fail";
    // An empty result is also what a successful zero-byte read gives, so the ok() check after it
    // is what shows that the error was not cleared.
    EXPECT_TRUE(c.bytes(0).empty());
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(c.position(), test.start);
  }
}

TEST(ByteCursor, TheStickyErrorHoldsEvenForReadsThatWouldFit) {
  ByteCursor c(kBytes, 10);
  // The u64 needs eight bytes and fails. The later reads need 1, 2, 4 and 1 bytes, each of which
  // would fit in the five that are left, so only the remembered error can refuse them.
  EXPECT_EQ(c.u64(), 0u);  // five bytes left
  EXPECT_EQ(c.u8(), 0u);
  EXPECT_EQ(c.u16(), 0u);
  EXPECT_EQ(c.u32(), 0u);
  EXPECT_TRUE(c.bytes(1).empty());
  EXPECT_FALSE(c.ok());
  EXPECT_EQ(c.position(), 10u);
}

TEST(ByteCursor, BytesTakesAViewOrNothing) {
  ByteCursor c(kBytes, 3);
  const auto taken = c.bytes(4);
  ASSERT_EQ(taken.size(), 4u);
  // Since the result points into the buffer, it is valid only as long as the buffer is.
  EXPECT_EQ(taken.data(), kBytes.data() + 3) << "a view into the buffer, not a copy";
  EXPECT_EQ(c.position(), 7u);
  EXPECT_EQ(c.bytes(8).size(), 8u) << "exactly what is left fits";
  EXPECT_TRUE(c.ok());
  EXPECT_TRUE(c.bytes(0).empty());
  EXPECT_TRUE(c.ok()) << "zero bytes at the end fit";
  EXPECT_TRUE(c.bytes(1).empty());
  EXPECT_FALSE(c.ok());
}

TEST(ByteCursor, ACursorStartingPastTheEndHasFailedAlready) {
  // The largest start catches a bounds check done by addition: that start plus one wraps to 0 and
  // would look in range.
  for (const std::size_t start : {kBytes.size() + 1, kBytes.size() + 100, std::numeric_limits<std::size_t>::max()}) {
    SCOPED_TRACE(start);
    ByteCursor c(kBytes, start);
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(c.remaining(), 0u);
    EXPECT_EQ(c.u8(), 0u);
    EXPECT_TRUE(c.bytes(0).empty());
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(c.position(), start);
  }
  ByteCursor at_end(kBytes, kBytes.size());
  EXPECT_TRUE(at_end.ok()) << "the end itself is a valid place to be";
  EXPECT_EQ(at_end.remaining(), 0u);
  EXPECT_EQ(at_end.u8(), 0u);
  EXPECT_FALSE(at_end.ok());
  // An empty buffer has its start and its end at the same place, so it behaves like at_end: sound
  // until the first read.
  ByteCursor empty(std::span<const std::uint8_t>{});
  EXPECT_TRUE(empty.ok());
  EXPECT_EQ(empty.u16(), 0u);
  EXPECT_FALSE(empty.ok());
}

TEST(ReadLe, FitsOrNothing) {
  const std::span<const std::uint8_t> bytes(kBytes);
  // Offset 11 plus four bytes is exactly 15; offset 12 would need a sixteenth byte.
  EXPECT_EQ(pff::read_le<std::uint32_t>(bytes, 11), 0x0F0E0D0Cu);
  EXPECT_EQ(pff::read_le<std::uint32_t>(bytes, 12), std::nullopt);
  EXPECT_EQ(pff::read_le<std::uint8_t>(bytes, 15), std::nullopt);
  EXPECT_EQ(pff::read_le<std::uint8_t>(bytes, std::numeric_limits<std::size_t>::max()), std::nullopt);
}

TEST(CheckedAdd, TheEdgeOfSixtyFourBits) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    std::optional<std::uint64_t> sum;
  };
  // The rows lie on both sides of the largest value. In the last one each operand is 2^63, so the
  // sum is 2^64, which would wrap to 0.
  for (const Case& test : {Case{0, 0, 0}, Case{kMax, 0, kMax}, Case{0, kMax, kMax}, Case{kMax - 1, 1, kMax},
                           Case{1, kMax - 1, kMax}, Case{kMax, 1, std::nullopt}, Case{1, kMax, std::nullopt},
                           Case{kMax, kMax, std::nullopt}, Case{kMax / 2 + 1, kMax / 2 + 1, std::nullopt}}) {
    SCOPED_TRACE(testing::Message() << test.a << " + " << test.b);
    EXPECT_EQ(pff::checked_add(test.a, test.b), test.sum);
  }
}

}  // namespace
