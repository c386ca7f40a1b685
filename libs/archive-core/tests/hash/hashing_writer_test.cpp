// hashing_writer_test.cpp - SHA-256, the hashing writer and the sinks it wraps.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/hash/hashing_writer.hpp"
#include "archive/hash/sha256.hpp"
#include "archive/io/buffered_file_sink.hpp"
#include "archive/io/discarding_sink.hpp"
#include "archive/io/vector_sink.hpp"
#include "mime_test_support.hpp"

namespace archive {
namespace {

using testing::bytes_of;
using testing::ScriptedSink;

constexpr std::string_view kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct DigestCase {
  std::string_view input;
  std::string_view sha256;
};

// FIPS 180-4 example messages.
constexpr DigestCase kDigestCases[] = {
    {"", kEmptySha256},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

TEST(Sha256, MatchesTheStandardVectorsInAnySplit) {
  for (const auto& [input, sha256] : kDigestCases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(sha256_hex(bytes_of(input)).value(), sha256);
    Sha256 split;
    for (const char c : input) split.update(std::string_view(&c, 1));
    EXPECT_EQ(to_hex(split.finish().value()), sha256);
  }
  Sha256 million;
  const std::string thousand(1000, 'a');
  for (int i = 0; i < 1000; ++i) million.update(thousand);
  EXPECT_EQ(to_hex(million.finish().value()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, RefusesToBeFedAfterFinishing) {
  Sha256 hasher;
  ASSERT_TRUE(hasher.finish().has_value());
  EXPECT_FALSE(hasher.update(std::string_view("more")));
  EXPECT_FALSE(hasher.finish().has_value());
}

HashingResult finish(HashingWriter& writer) {
  auto result = std::move(writer).finish();
  EXPECT_TRUE(result.has_value());
  return result ? std::move(*result) : HashingResult{};
}

TEST(HashingWriter, EmptyOutputHasTheEmptyDigest) {
  DiscardingSink sink;
  HashingWriter writer(sink);
  const HashingResult result = finish(writer);
  EXPECT_EQ(result.bytes, 0u);
  EXPECT_EQ(result.sha256, kEmptySha256);
  EXPECT_EQ(result.file, nullptr);
}

TEST(HashingWriter, CountsWhatTheInnerSinkTookHoweverItTakesIt) {
  const auto data = testing::noise(10'000);
  const std::string expected = sha256_hex(data).value();
  struct Inner {
    std::size_t per_call;
    std::size_t interrupt_every;
  };
  for (const auto& [per_call, interrupt_every] : {Inner{SIZE_MAX, 0}, Inner{1, 0}, Inner{7, 3}, Inner{4096, 2}}) {
    SCOPED_TRACE(per_call);
    ScriptedSink inner;
    inner.per_call = per_call;
    inner.interrupt_every = interrupt_every;
    HashingWriter writer(inner);
    ASSERT_TRUE(writer.write_all(std::span(data).first(1234)).has_value());
    ASSERT_TRUE(writer.write_all(std::span(data).subspan(1234)).has_value());
    EXPECT_EQ(inner.received, data);
    const HashingResult result = finish(writer);
    EXPECT_EQ(result.bytes, data.size());
    EXPECT_EQ(result.sha256, expected);
  }
}

TEST(HashingWriter, InnerFailuresPassThroughAndCountNothingExtra) {
  {
    ScriptedSink nothing;
    nothing.accept_nothing = true;
    HashingWriter writer(nothing);
    const auto done = writer.write_all(std::string_view("abc"));
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().kind, WriteErrorKind::WriteZero);
    EXPECT_EQ(done.error().message, "failed to write whole buffer");
    EXPECT_EQ(finish(writer).sha256, kEmptySha256);
  }
  {
    // Bytes taken before an error stay counted and hashed.
    ScriptedSink full;
    full.per_call = 2;
    full.fail_at_byte = 4;
    HashingWriter writer(full);
    EXPECT_FALSE(writer.write_all(std::string_view("abcdef")).has_value());
    const HashingResult result = finish(writer);
    EXPECT_EQ(result.bytes, 4u);
    EXPECT_EQ(result.sha256, sha256_hex(bytes_of("abcd")).value());
  }
  {
    ScriptedSink flaky;
    flaky.fail_flush = true;
    HashingWriter writer(flaky);
    ASSERT_TRUE(writer.write_all(std::string_view("abc")).has_value());
    EXPECT_FALSE(writer.flush().has_value());
    const HashingResult result = finish(writer);
    EXPECT_EQ(result.bytes, 3u);
    EXPECT_EQ(result.sha256, sha256_hex(bytes_of("abc")).value());
  }
  {
    ScriptedSink liar;
    liar.claim_too_much = true;
    HashingWriter writer(liar);
    const auto done = writer.write(bytes_of("abc"));
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().kind, WriteErrorKind::Other);
    EXPECT_EQ(writer.bytes(), 0u);
  }
}

TEST(HashingWriter, NestedWritersBothSeeTheirWholeOutput) {
  VectorSink sink;
  HashingWriter outer(sink);
  ASSERT_TRUE(outer.write_all(std::string_view("head ")).has_value());
  {
    HashingWriter inner(static_cast<ByteSink&>(outer));  // a writer over a writer, not a copy
    ASSERT_TRUE(inner.write_all(std::string_view("nested")).has_value());
    const HashingResult nested = finish(inner);
    EXPECT_EQ(nested.bytes, 6u);
    EXPECT_EQ(nested.sha256, sha256_hex(bytes_of("nested")).value());
  }
  const HashingResult whole = finish(outer);
  EXPECT_EQ(whole.bytes, 11u);
  EXPECT_EQ(whole.sha256, sha256_hex(bytes_of("head nested")).value());
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           fmt::format("quillmere-sink-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->random_seed());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  static std::vector<std::uint8_t> read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path dir_;
};

using BufferedFileSinkTest = TempDir;

TEST_F(BufferedFileSinkTest, SmallAndLargeWritesReachTheFileInOrder) {
  const auto data = testing::noise(50'000);
  auto file = BufferedFileSink::create(dir_ / "out.bin");
  ASSERT_TRUE(file.has_value()) << file.error().message;
  // Sizes around the buffer size: fits, does not fit, at least a whole buffer.
  std::size_t pos = 0;
  for (const std::size_t size : {std::size_t{10}, std::size_t{8182}, std::size_t{1}, std::size_t{8192},
                                 std::size_t{3000}, std::size_t{20'000}, std::size_t{7}}) {
    ASSERT_TRUE((*file)->write_all(std::span(data).subspan(pos, size)).has_value());
    pos += size;
  }
  ASSERT_TRUE((*file)->write_all(std::span(data).subspan(pos)).has_value());
  ASSERT_TRUE((*file)->close().has_value());
  EXPECT_EQ(read(dir_ / "out.bin"), data);
  EXPECT_FALSE((*file)->write_all(std::string_view("late")).has_value());
}

TEST_F(BufferedFileSinkTest, ALargerBufferAndEarlyWritebackKeepEveryByteInOrder) {
  const auto data = testing::noise(400'000);
  struct Case {
    std::size_t buffer_size;
    std::uint64_t start_writeback_every;
  };
  // Below the least buffer (taken as it), larger ones, and writeback asked for after every
  // write and after many.
  for (const Case& setting : {Case{100, 1}, Case{std::size_t{64} << 10, 1}, Case{std::size_t{64} << 10, 100'000},
                              Case{std::size_t{1} << 20, 4096}}) {
    SCOPED_TRACE(fmt::format("buffer {} writeback every {}", setting.buffer_size, setting.start_writeback_every));
    const auto path = dir_ / fmt::format("large-{}-{}.bin", setting.buffer_size, setting.start_writeback_every);
    auto file = BufferedFileSink::create(
        path, {.buffer_size = setting.buffer_size, .start_writeback_every = setting.start_writeback_every});
    ASSERT_TRUE(file.has_value()) << file.error().message;
    std::size_t pos = 0;
    for (const std::size_t size : {std::size_t{10}, std::size_t{8192}, std::size_t{65'530}, std::size_t{7},
                                   std::size_t{65'536}, std::size_t{200'000}, std::size_t{3}}) {
      ASSERT_TRUE((*file)->write_all(std::span(data).subspan(pos, size)).has_value());
      pos += size;
    }
    ASSERT_TRUE((*file)->write_all(std::span(data).subspan(pos)).has_value());
    ASSERT_TRUE((*file)->sync().has_value());
    ASSERT_TRUE((*file)->close().has_value());
    EXPECT_EQ(read(path), data);
  }
}

TEST_F(BufferedFileSinkTest, OwnedByAHashingWriterAndHandedBackUnflushed) {
  auto file = BufferedFileSink::create(dir_ / "hashed.bin");
  ASSERT_TRUE(file.has_value());
  HashingWriter writer(std::move(*file));
  ASSERT_TRUE(writer.write_all(std::string_view("abc")).has_value());
  HashingResult result = finish(writer);
  ASSERT_NE(result.file, nullptr);
  EXPECT_TRUE(read(dir_ / "hashed.bin").empty());  // still in the buffer
  ASSERT_TRUE(result.file->close().has_value());
  EXPECT_EQ(read(dir_ / "hashed.bin"), bytes_of("abc"));
  EXPECT_EQ(result.sha256, kDigestCases[1].sha256);
}

TEST_F(BufferedFileSinkTest, CreateFailsWithTheReason) {
  auto file = BufferedFileSink::create(dir_ / "missing" / "out.bin");
  ASSERT_FALSE(file.has_value());
  EXPECT_NE(file.error().message.find("cannot create"), std::string::npos);
}

}  // namespace
}  // namespace archive
