// mime_writer_test.cpp - leaves, streams, boundaries, multiparts, raw and attached messages.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archive/hash/sha256.hpp"
#include "archive/io/vector_sink.hpp"
#include "archive/mime/body_encoding.hpp"
#include "archive/mime/header_folding.hpp"
#include "archive/mime/mime_writer.hpp"
#include "mime_test_support.hpp"

namespace archive {
namespace {

using testing::bytes_of;
using testing::FakeStreamer;
using testing::ScriptedSink;

// The writer puts the Content-Transfer-Encoding line and the blank line straight after this text,
// so a leaf's header block ends with CR LF and holds neither of them.
constexpr std::string_view kTextHeaders = "Content-Type: text/plain; charset=utf-8\r\n";
constexpr std::string_view kFileHeaders = "Content-Type: application/octet-stream\r\n";

// With no record index by default, the leaf leaves no entry in the context's outcomes.
MimePart leaf(std::string_view body, TransferEncoding encoding,
              std::optional<std::uint64_t> record_index = std::nullopt) {
  return {part_body::Leaf{record_index, std::string(kTextHeaders), leaf_content::Bytes{bytes_of(body)}, encoding}};
}

// declared_size is what the part claims, not what the FakeStreamer holds, so a test can make the
// two differ. The index defaults to 0, so a finished write records an outcome unless the caller
// passes nullopt. The block id 0x4242 is looked for again in source.requested.
MimePart streamed(std::uint64_t declared_size, std::optional<std::uint64_t> record_index = 0) {
  return {part_body::Leaf{record_index, std::string(kFileHeaders),
                          leaf_content::Stream{{AttachmentDataKind::FileData, 0x4242, declared_size}},
                          TransferEncoding::Base64}};
}

// The header block stays empty because the writer produces the Content-Type line itself, from the
// subtype and the boundary it picks.
MimePart multipart(std::string_view subtype, std::vector<MimePart> children) {
  return {part_body::Multipart{"", std::move(children), subtype}};
}

// Two header blocks meet here: header_block opens the nested message and so counts as body of the
// outer part, while the fixed text describes the attachment and is followed by its
// Content-Transfer-Encoding line.
MimePart embedded(std::string header_block, MimePart root, std::optional<std::uint64_t> record_index) {
  auto message = std::make_unique<MimeMessage>(MimeMessage{std::move(root), std::move(header_block)});
  return {part_body::Embedded{record_index, "Content-Type: message/rfc822\r\nContent-Disposition: attachment\r\n",
                              std::move(message)}};
}

struct Written {
  std::string text;
  std::vector<PartOutcome> outcomes;
};

// Checks with EXPECT because ASSERT returns without a value and this function has a result; after
// a failed write the partial text still comes back. The default seed 0x2A appears as
// 000000000000002a in the boundaries the tests spell out, and the untouched counter makes the
// first one _0001.
Written write(const MimePart& part, AttachmentStreamer& source, std::uint64_t seed = 0x2A) {
  MimeWriteContext context{.seed = seed};
  VectorSink sink;
  auto done = write_mime_part(context, part, sink, source);
  EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().message);
  return {std::string(sink.text()), std::move(context.outcomes)};
}

// For trees without streamed leaves: the streamer is there to satisfy the signature and has no
// data to give.
Written write(const MimePart& part) {
  FakeStreamer no_data({});
  return write(part, no_data);
}

// Cuts at the first blank line, so it suits a single part; in a multipart the children's headers
// would remain in the result. The text must contain a blank line.
std::string body_after_headers(const std::string& text) { return text.substr(text.find("\r\n\r\n") + 4); }

std::string sha_of(std::span<const std::uint8_t> bytes) { return sha256_hex(bytes).value(); }

// ---- Leaves with bytes held in the tree

struct LeafCase {
  std::string_view input;
  TransferEncoding encoding;
  std::string_view body;  // everything after the header section
};

// The text encodings close the body with CR LF even when the input is empty or already ends a
// line. Base64 lines bring their own CR LF, so empty input gives no body at all. Quoted-printable
// writes the space before a line end as =20, because trailing white space may be stripped on the
// way. In the last case the bytes 61 62 63 0A become YWJj and Cg==.
constexpr LeafCase kLeafCases[] = {
    {"", TransferEncoding::SevenBit, "\r\n"},
    {"", TransferEncoding::Base64, ""},
    {"", TransferEncoding::QuotedPrintable, "\r\n"},
    {"abc", TransferEncoding::SevenBit, "abc\r\n"},
    {"abc\n", TransferEncoding::SevenBit, "abc\n\r\n\r\n"},
    {"abc\r\n", TransferEncoding::SevenBit, "abc\r\n\r\n"},
    {"end \n", TransferEncoding::QuotedPrintable, "end=20\r\n\r\n"},
    {"caf\xC3\xA9", TransferEncoding::EightBit, "caf\xC3\xA9\r\n"},
    {"abc\n", TransferEncoding::Base64, "YWJjCg==\r\n"},
};

TEST(WriteMimePartLeaf, WritesHeadersEncodingLineAndBody) {
  for (const auto& [input, encoding, body] : kLeafCases) {
    SCOPED_TRACE(input);
    const Written written = write(leaf(input, encoding));
    EXPECT_EQ(written.text, std::string(kTextHeaders) + "Content-Transfer-Encoding: " +
                                std::string(transfer_encoding_token(encoding)) + "\r\n\r\n" + std::string(body));
    EXPECT_TRUE(written.outcomes.empty());
  }
}

TEST(WriteMimePartLeaf, HeldAttachmentRecordsUnencodedCountAndDigest) {
  const auto data = testing::noise(1000);
  MimePart part{part_body::Leaf{7, std::string(kFileHeaders), leaf_content::Bytes{data}, TransferEncoding::Base64}};
  const Written written = write(part);
  // The 1000 bytes fill 17 lines of 57 bytes and leave 31, which makes 1372 characters of Base64.
  // The outcome still reports 1000 and the digest of the raw data, so it can be compared with the
  // source.
  EXPECT_EQ(body_after_headers(written.text), write_base64_lines(data));
  ASSERT_EQ(written.outcomes.size(), 1u);
  EXPECT_EQ(written.outcomes[0], (PartOutcome{7, part_outcome::Written{1000, sha_of(data)}}));
}

// ---- Streamed attachments

TEST(WriteMimePartStream, OutputIsTheSameForEveryChunking) {
  const auto data = testing::noise(10'000);
  const std::string expected_body = write_base64_lines(data);
  // The sizes surround the 57 input bytes of one Base64 line: 1 and 2 split the three-byte groups,
  // 56 and 58 miss the line end by one, 113 is one short of two lines, and 10'000 covers the whole
  // attachment. Bytes left over from one chunk must carry into the next, or padding would appear
  // in mid-body.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{56}, std::size_t{57}, std::size_t{58},
                                  std::size_t{113}, std::size_t{4096}, std::size_t{10'000}}) {
    SCOPED_TRACE(chunk);
    FakeStreamer source(data, chunk);
    const Written written = write(streamed(data.size(), 3), source);
    EXPECT_EQ(body_after_headers(written.text), expected_body);
    ASSERT_EQ(written.outcomes.size(), 1u);
    EXPECT_EQ(written.outcomes[0], (PartOutcome{3, part_outcome::Written{10'000, sha_of(data)}}));
    // One part asks the streamer once, with the block id from its own leaf.
    ASSERT_EQ(source.requested.size(), 1u);
    EXPECT_EQ(source.requested[0].data_block_id, 0x4242u);
  }
}

// 57 bytes are 19 groups of three, hence 76 characters plus CR LF. The 58th byte stands alone on a
// second line as two characters, two padding signs and CR LF, which is 6 more.
TEST(WriteMimePartStream, FiftySevenBytesMakeOneFullLine) {
  FakeStreamer exact(testing::noise(57), 1);
  const std::string one = body_after_headers(write(streamed(57), exact).text);
  EXPECT_EQ(one.size(), 76u + 2u);

  FakeStreamer longer(testing::noise(58), 1);
  const std::string two = body_after_headers(write(streamed(58), longer).text);
  ASSERT_EQ(two.size(), 78u + 6u);
  EXPECT_TRUE(two.ends_with("==\r\n"));
}

// The message stays well formed around a damaged attachment: write() expects success in these
// cases, and the outcome alone tells that data is wrong. What arrived is still encoded and closed
// properly. The comparisons need noise(n) to be a prefix of a longer noise run.
TEST(WriteMimePartStream, ShortOrFailedStreamIsAFailedOutcomeNotAnError) {
  // Declares 100 bytes and delivers 60.
  FakeStreamer short_source(testing::noise(60), 7);
  const Written short_written = write(streamed(100, 5), short_source);
  EXPECT_EQ(body_after_headers(short_written.text), write_base64_lines(testing::noise(60)));
  ASSERT_EQ(short_written.outcomes.size(), 1u);
  EXPECT_EQ(short_written.outcomes[0], (PartOutcome{5, part_outcome::Failed{"read 60 bytes, archive declares 100"}}));

  // A read error after 100 of 200 bytes keeps the bytes that arrived.
  FakeStreamer failing(testing::noise(200), 30);
  // 100 is not a multiple of the chunk size 30, so the failure falls inside a chunk and not
  // between two.
  failing.fail_after = 100;
  const Written failed = write(streamed(200, 1), failing);
  EXPECT_EQ(body_after_headers(failed.text), write_base64_lines(testing::noise(100)));
  ASSERT_EQ(failed.outcomes.size(), 1u);
  // The read error's own text is kept; the count message, which would say 100 of 200, is for
  // streams that end without an error.
  EXPECT_EQ(failed.outcomes[0], (PartOutcome{1, part_outcome::Failed{"block 0x40 could not be read"}}));

  // More than declared fails too.
  FakeStreamer longer(testing::noise(20));
  // The expected value is wrapped in the type of result, so that both sides of the comparison have
  // the same type.
  EXPECT_EQ(write(streamed(10), longer).outcomes.at(0).result,
            (decltype(PartOutcome::result){part_outcome::Failed{"read 20 bytes, archive declares 10"}}));
}

// The encoding line has to follow from the content being a stream, not from the leaf's field. The
// bytes go out as Base64 either way, and under a 7bit label a reader would take YWJj as the text
// instead of abc.
TEST(WriteMimePartStream, AlwaysDeclaresBase64) {
  MimePart part = streamed(3);
  std::get<part_body::Leaf>(part.body).encoding = TransferEncoding::SevenBit;  // a broken invariant
  FakeStreamer source(bytes_of("abc"));
  EXPECT_EQ(write(part, source).text, std::string(kFileHeaders) + "Content-Transfer-Encoding: base64\r\n\r\nYWJj\r\n");
}

// An outcome belongs to a record index, so a leaf without one adds none whether the read fails or
// succeeds. The write itself still reports success in both cases.
TEST(WriteMimePartStream, WithoutRecordIndexRecordsNothingEvenOnFailure) {
  FakeStreamer failing(testing::noise(50));
  failing.fail_after = 10;
  EXPECT_TRUE(write(streamed(50, std::nullopt), failing).outcomes.empty());
  FakeStreamer fine(testing::noise(50));
  EXPECT_TRUE(write(streamed(50, std::nullopt), fine).outcomes.empty());
}

TEST(WriteMimePartStream, WriteErrorWinsOverTheStreamsTextAndStopsOutput) {
  // Encoded, this is about 137,000 characters, so the sink's limit of 5000 is reached long before
  // the stream ends.
  const auto data = testing::noise(100'000);
  // Covers both kinds of streamer: one that stops when its sink refuses data, and one that carries
  // on. The second must not get later chunks through to the output.
  for (const bool ignore_sink_errors : {false, true}) {
    SCOPED_TRACE(ignore_sink_errors);
    FakeStreamer source(data, 1000);
    source.ignore_sink_errors = ignore_sink_errors;  // a streamer that keeps going after a refusal
    ScriptedSink sink;
    sink.fail_at_byte = 5000;
    MimeWriteContext context;
    const auto done = write_mime_part(context, streamed(data.size()), sink, source);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().message, "disk full");
    EXPECT_LE(sink.received.size(), 5000u);
    // The part has record index 0, yet a failed write leaves no outcome, because the attachment
    // was neither written whole nor unreadable.
    EXPECT_TRUE(context.outcomes.empty());
  }
}

// ---- Boundaries and multiparts

TEST(FormatBoundary, HasSeedInHexAndCounterInAtLeastFourDigits) {
  // The seed is padded to 16 lower-case hex digits. The counter is padded to four decimal digits
  // but not cut, so 10000 simply makes the boundary one character longer.
  EXPECT_EQ(format_boundary(0x2A, 1), "=_archive_000000000000002a_0001");
  EXPECT_EQ(format_boundary(0xFFFFFFFFFFFFFFFF, 9999), "=_archive_ffffffffffffffff_9999");
  EXPECT_EQ(format_boundary(0, 10000), "=_archive_0000000000000000_10000");
}

TEST(WriteMimePartMultipart, WritesHeaderSectionDelimitersAndCloseDelimiter) {
  const Written written = write(multipart("mixed", [] {
    std::vector<MimePart> children;
    children.push_back(leaf("one", TransferEncoding::SevenBit));
    children.push_back(leaf("two", TransferEncoding::SevenBit));
    return children;
  }()));
  const std::string b = "=_archive_000000000000002a_0001";
  const std::string child_head = std::string(kTextHeaders) + "Content-Transfer-Encoding: 7bit\r\n\r\n";
  // The leaf ends its body with one CR LF, and that same CR LF opens the delimiter that follows. A
  // second one would become part of the child's content.
  EXPECT_EQ(written.text, "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b + "\r\n" + child_head +
                              "one\r\n--" + b + "\r\n" + child_head + "two\r\n--" + b + "--\r\n");
}

// Without children there is no opening delimiter, so the close delimiter comes right after the
// blank line.
TEST(WriteMimePartMultipart, EmptyMultipartIsHeaderAndCloseDelimiter) {
  EXPECT_EQ(write(multipart("related", {})).text,
            "Content-Type: multipart/related; boundary=\"=_archive_000000000000002a_0001\"\r\n\r\n"
            "--=_archive_000000000000002a_0001--\r\n");
}

// On one line this header would take 79 characters, one more than the usual 78. The same line
// comes to 73 for mixed and 75 for related, which therefore stay unfolded.
TEST(WriteMimePartMultipart, AlternativeContentTypeFoldsBeforeTheBoundary) {
  const std::string text = write(multipart("alternative", {})).text;
  EXPECT_TRUE(
      text.starts_with("Content-Type: multipart/alternative;\r\n boundary=\"=_archive_000000000000002a_0001\"\r\n"));
}

// Boundary chosen for `content` (a 7bit child) when the context's counter stands at `counter`,
// computed the slow way: try each next counter until the part does not contain its boundary.
std::string reference_boundary(const MimePart& part, std::uint64_t seed, std::uint32_t counter) {
  // The counter holds the last number used, so it moves before the first try: 0 leads to _0001.
  // Being unsigned, it goes from 4294967295 to 0.
  do {
    ++counter;
  } while (part_contains_boundary(part, format_boundary(seed, counter)));
  return format_boundary(seed, counter);
}

TEST(WriteMimePartMultipart, BoundaryAvoidsEveryCollisionLikeTryingEachCandidate) {
  const std::string p = "=_archive_000000000000002a_";
  std::string many;
  // 300 entries with the numbers 0001 to 0300, so the first free boundary is _0301.
  for (int i = 1; i <= 300; ++i) many += fmt::format("{}{:04} ", p, i);
  struct Case {
    std::string content;
    std::uint32_t counter;
  };
  // Expected results, where the entries say nothing: the text with 0012 and 0001 gives _0002, and
  // the one starting at counter 1 gives _0004. From 9998, both 9999 and 10000 are taken, but
  // 010001 does not block _10001 because of its leading zero. 42949672950 contains 4294967295 as a
  // prefix, so the counter wraps to _0000; with 0000 and 0001 taken as well, it reaches _0002. The
  // bare prefix, alone or with 00, is too short to match and leaves _0001.
  const Case cases[] = {
      {"nothing here", 0},
      {p + "0001", 0},   // first candidate taken: _0002
      {p + "00012", 0},  // _0001 is a prefix of this text
      {p + "0012 " + p + "0001", 0},
      {p + "0002 " + p + "0003", 1},
      {many, 0},  // 300 collisions, found in one pass
      {p + "9999 " + p + "10000 " + p + "010001", 9998},
      {p + "10000" + p + "10001", 9999},
      {p + "42949672950", 4294967294u},
      {p + "4294967295 " + p + "0000 " + p + "0001", 4294967294u},  // the counter wraps
      {p, 0},
      {p + "00", 0},
  };
  for (const auto& [content, counter] : cases) {
    // The trace is cut because the text with 300 entries is 9600 characters long.
    SCOPED_TRACE(content.substr(0, 80));
    std::vector<MimePart> children;
    // The text must go out as 7bit; in an encoded child it could not collide.
    children.push_back(leaf(content, TransferEncoding::SevenBit));
    const MimePart part = multipart("mixed", std::move(children));
    MimeWriteContext context{.seed = 0x2A, .boundary_counter = counter};
    VectorSink sink;
    FakeStreamer none({});
    ASSERT_TRUE(write_mime_part(context, part, sink, none).has_value());
    const std::string expected = reference_boundary(part, 0x2A, counter);
    EXPECT_TRUE(sink.text().starts_with("Content-Type: multipart/mixed; boundary=\"" + expected + "\""))
        << sink.text().substr(0, 120) << "\nexpected " << expected;
    // The context keeps the number that was used, so a later multipart starts from the one after
    // it.
    EXPECT_EQ(format_boundary(0x2A, context.boundary_counter), expected);
  }
}

// A multipart picks its boundary before its children are written and searches the whole subtree
// for it, since a match deep inside would end the outer part early.
TEST(WriteMimePartMultipart, CollisionMovesOnAndLaterMultipartsContinue) {
  std::vector<MimePart> inner;
  inner.push_back(leaf("=_archive_000000000000002a_0001", TransferEncoding::SevenBit));
  std::vector<MimePart> outer;
  outer.push_back(multipart("alternative", std::move(inner)));
  outer.push_back(multipart("related", {}));
  const std::string text = write(multipart("mixed", std::move(outer))).text;
  // The outer part holds the colliding text too, so it takes _0002; the children follow on.
  EXPECT_NE(text.find("multipart/mixed; boundary=\"=_archive_000000000000002a_0002\""), std::string::npos);
  // This search leaves out the subtype because the alternative header folds just before its
  // boundary.
  EXPECT_NE(text.find("boundary=\"=_archive_000000000000002a_0003\""), std::string::npos);
  EXPECT_NE(text.find("multipart/related; boundary=\"=_archive_000000000000002a_0004\""), std::string::npos);
}

TEST(PartContainsBoundary, SearchesOnlyTextWrittenUnencoded) {
  const std::string b = "=_archive_0000000000000001_0001";
  struct Case {
    MimePart part;
    bool contains;
  };
  std::vector<Case> cases;
  cases.push_back({leaf(b, TransferEncoding::SevenBit), true});
  cases.push_back({leaf(b, TransferEncoding::EightBit), true});
  // The boundary starts with an equals sign, which quoted-printable writes as =3D, so the encoded
  // text cannot match. Base64 has no underscore in its alphabet.
  cases.push_back({leaf(b, TransferEncoding::QuotedPrintable), false});
  cases.push_back({leaf(b, TransferEncoding::Base64), false});
  // Header lines go out as they stand whatever the body's encoding, so they are searched even for
  // a Base64 leaf.
  cases.push_back({MimePart{part_body::Leaf{std::nullopt, "X-Note: " + b + "\r\n", leaf_content::Bytes{},
                                            TransferEncoding::Base64}},
                   true});
  // A match counts anywhere in the text, not just at the start of a line.
  cases.push_back({MimePart{part_body::Raw{"", bytes_of("x" + b)}}, true});
  cases.push_back({embedded("Subject: " + b + "\r\n", leaf("", TransferEncoding::SevenBit), std::nullopt), true});
  cases.push_back({embedded("", leaf(b, TransferEncoding::SevenBit), std::nullopt), true});
  cases.push_back({embedded("", leaf(b, TransferEncoding::Base64), std::nullopt), false});
  // Split across two texts is no occurrence.
  cases.push_back({MimePart{part_body::Raw{"X: =_archive_", bytes_of("0000000000000001_0001")}}, false});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(part_contains_boundary(cases[i].part, b), cases[i].contains);
  }
}

// A streamed leaf goes out as Base64 and so never needs 8bit. For raw and attached messages the
// header text counts too, even when the body is plain ASCII.
TEST(PartNeeds8bit, LooksAtUnencodedDataOnly) {
  EXPECT_TRUE(part_needs_8bit(leaf("caf\xC3\xA9", TransferEncoding::EightBit)));
  EXPECT_FALSE(part_needs_8bit(leaf("caf\xC3\xA9", TransferEncoding::Base64)));
  EXPECT_FALSE(part_needs_8bit(leaf("caf\xC3\xA9", TransferEncoding::QuotedPrintable)));
  EXPECT_FALSE(part_needs_8bit(streamed(10)));
  EXPECT_TRUE(part_needs_8bit(MimePart{part_body::Raw{"", bytes_of("\x80")}}));
  EXPECT_TRUE(part_needs_8bit(MimePart{part_body::Raw{"X-Stored: caf\xC3\xA9\r\n", bytes_of("plain")}}));
  EXPECT_TRUE(part_needs_8bit(embedded("Subject: \xC3\xA9\r\n", leaf("", TransferEncoding::SevenBit), 0)));
  EXPECT_FALSE(part_needs_8bit(embedded("Subject: e\r\n", leaf("\xC3\xA9", TransferEncoding::Base64), 0)));

  std::vector<MimePart> eight;
  eight.push_back(leaf("plain", TransferEncoding::SevenBit));
  eight.push_back(leaf("caf\xC3\xA9", TransferEncoding::EightBit));
  // The two dashes after the blank line tie the match to the multipart's own header; the child's
  // 8bit line is followed by its text instead. A container has to announce 8bit when something
  // inside it is 8bit.
  EXPECT_NE(write(multipart("mixed", std::move(eight))).text.find("\r\nContent-Transfer-Encoding: 8bit\r\n\r\n--"),
            std::string::npos);
  std::vector<MimePart> encoded;
  encoded.push_back(leaf("caf\xC3\xA9", TransferEncoding::Base64));
  const std::string text = write(multipart("mixed", std::move(encoded))).text;
  // With nothing but ASCII inside, the multipart writes no encoding line, and readers then assume
  // 7bit.
  EXPECT_TRUE(text.starts_with("Content-Type: multipart/mixed; boundary=\"=_archive_000000000000002a_0001\"\r\n\r\n"));
}

// ---- Raw and attached messages

TEST(WriteMimePartRaw, WritesBytesAsTheyStandWithEncodingByContent) {
  // Unlike a multipart, a raw part names 7bit explicitly. The closing CR LF is added after the
  // stored bytes, which stay unchanged.
  const Written seven =
      write(MimePart{part_body::Raw{"Content-Type: message/rfc822\r\n", bytes_of("A: b\r\n\r\nbody")}});
  EXPECT_EQ(seven.text, "Content-Type: message/rfc822\r\nContent-Transfer-Encoding: 7bit\r\n\r\nA: b\r\n\r\nbody\r\n");
  EXPECT_TRUE(seven.outcomes.empty());
  const Written eight = write(MimePart{part_body::Raw{"", bytes_of("\xC3\xA9")}});
  EXPECT_EQ(eight.text, "Content-Transfer-Encoding: 8bit\r\n\r\n\xC3\xA9\r\n");
}

TEST(WriteMimePartEmbedded, RecordsExactlyTheNestedMessageAndContinuesTheContext) {
  const auto data = testing::noise(300);
  std::vector<MimePart> nested_children;
  nested_children.push_back(leaf("inner text", TransferEncoding::SevenBit));
  nested_children.push_back(streamed(data.size(), 0));
  std::vector<MimePart> outer_children;
  outer_children.push_back(leaf("outer text", TransferEncoding::SevenBit));
  outer_children.push_back(
      embedded("Subject: inner\r\nMIME-Version: 1.0\r\n", multipart("mixed", std::move(nested_children)), 1));
  FakeStreamer source(data, 100);
  const Written written = write(multipart("mixed", std::move(outer_children)), source);

  // The outer text leaf is 7bit too, so the match needs the nested Subject after the blank line to
  // find the attached message.
  const std::string open = "Content-Transfer-Encoding: 7bit\r\n\r\nSubject: inner";
  const std::size_t start = written.text.find(open);
  ASSERT_NE(start, std::string::npos);
  // Steps back over the Subject text, so that the nested message starts at its own first header
  // byte.
  const std::size_t nested_start = start + open.size() - std::string_view("Subject: inner").size();
  const std::string inner_close = "--=_archive_000000000000002a_0002--\r\n";
  // The inner multipart has _0002 because the outer one took _0001 from the same context. If the
  // close delimiter were missing, npos plus its length would wrap to 36, which the next check
  // catches.
  const std::size_t nested_end = written.text.find(inner_close) + inner_close.size();
  ASSERT_GT(nested_end, nested_start);
  // The CR LF after the nested message belongs to the outer delimiter, not to the message.
  EXPECT_EQ(written.text.substr(nested_end, 2 + 4), "\r\n--=_");
  const std::string nested = written.text.substr(nested_start, nested_end - nested_start);

  // The stream's outcome comes first because it finishes while the message around it is still
  // being written. For the message, count and digest cover the bytes as written, with headers,
  // delimiters and Base64 text, unlike the attachment's raw 300 bytes.
  ASSERT_EQ(written.outcomes.size(), 2u);
  EXPECT_EQ(written.outcomes[0], (PartOutcome{0, part_outcome::Written{300, sha_of(data)}}));
  EXPECT_EQ(written.outcomes[1], (PartOutcome{1, part_outcome::Written{nested.size(), sha_of(bytes_of(nested))}}));
}

TEST(WriteMimePartEmbedded, EightBitHeaderBlockMarksThePart8bit) {
  const Written written =
      write(embedded("Subject: caf\xC3\xA9\r\n", leaf("x", TransferEncoding::SevenBit), std::nullopt));
  // The attachment's own headers are ASCII and the inner leaf is 7bit; the nested Subject alone
  // forces 8bit, since it lies in the outer part's body.
  EXPECT_NE(
      written.text.find("message/rfc822\r\nContent-Disposition: attachment\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"),
      std::string::npos);
  EXPECT_TRUE(written.outcomes.empty());
}

// ---- Failures

TEST(WriteMimePart, RefusesATreeNestedTooDeepBeforeWritingAnything) {
  MimePart part = leaf("deep", TransferEncoding::SevenBit);
  for (std::size_t level = 1; level < kMaxPartNesting + 1; ++level) {
    std::vector<MimePart> children;
    children.push_back(std::move(part));
    // Odd steps add a multipart, even steps a multipart inside an attached message, so the tree
    // mixes both ways of nesting. The leaf and kMaxPartNesting wraps around it go past the limit.
    part = level % 2 ? multipart("mixed", std::move(children))
                     : embedded("", multipart("mixed", std::move(children)), std::nullopt);
  }
  MimeWriteContext context;
  VectorSink sink;
  FakeStreamer none({});
  const auto done = write_mime_part(context, part, sink, none);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().message, "MIME part tree is nested more than 128 levels deep");
  // The depth is checked before the first byte goes out, so a refused tree leaves no partial
  // message.
  EXPECT_TRUE(sink.bytes().empty());
}

TEST(WriteMimePart, StopsAtTheFirstWriterErrorAnywhere) {
  const auto data = testing::noise(2000);
  // One child of each kind, so that the moving failure point below falls into each writing path.
  const auto build = [] {
    std::vector<MimePart> children;
    children.push_back(leaf("held text\n", TransferEncoding::QuotedPrintable));
    children.push_back(streamed(2000, 0));
    children.push_back(embedded("Subject: x\r\n", leaf("inner", TransferEncoding::SevenBit), 1));
    children.push_back(MimePart{part_body::Raw{"", bytes_of("raw")}});
    return multipart("mixed", std::move(children));
  };
  const MimePart part = build();
  FakeStreamer whole_source(data, 333);
  const std::string whole = write(part, whole_source).text;
  // 37 shares no factor with the 78 bytes of a full Base64 line, so the failures land at changing
  // places within the lines. Staying below the full size means that each run has to fail.
  for (std::size_t fail_at = 0; fail_at < whole.size(); fail_at += 37) {
    SCOPED_TRACE(fail_at);
    ScriptedSink sink;
    sink.fail_at_byte = fail_at;
    // The seed must match the one write() uses, or the boundaries would differ and the prefix
    // check would fail.
    MimeWriteContext context{.seed = 0x2A};
    FakeStreamer source(data, 333);
    const auto done = write_mime_part(context, part, sink, source);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().message, "disk full");
    // What arrived is a prefix of the whole output.
    EXPECT_TRUE(whole.starts_with(sink.text()));
    // Two children carry a record index, the stream and the attached message. A failure in the raw
    // part after them finds both already recorded.
    EXPECT_LE(context.outcomes.size(), 2u);
  }
}

}  // namespace
}  // namespace archive
