// message_body_test.cpp - the shown bodies of records built in memory, with attachments handed
// out by a fake streamer that counts what it was asked for.
#include "body/render_message_body.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "body/inline_images.hpp"
#include "document/index_body.hpp"
#include "html/sanitize_email_html.hpp"
#include "pst_writer/lzfu_compressor.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks how the bodies stored in a record become the bodies shown: their order and labels, the
// pictures embedded as data URIs, the limits on both, and the notes on what was left out. Most
// tests build a record with html_record and image, render it with a FakeStreamer, and compare the
// content, the notes and the number of reads. The read count shows which attachments were opened,
// which the output alone cannot tell. The remaining tests call the recogniser, the decoder and the
// RTF notes directly.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// An image file of `size` bytes whose first bytes are `magic`.
Bytes file_of(std::string_view magic, std::size_t size) {
  // The padding is zero bytes, which is why the expected base64 texts end in runs of "A".
  Bytes bytes(size, 0);
  // The smaller of the two lengths keeps the copy inside the buffer when `size` is shorter than
  // the signature, as with the one-byte file in the limits test.
  std::copy(magic.begin(), magic.begin() + static_cast<std::ptrdiff_t>(std::min(magic.size(), size)), bytes.begin());
  return bytes;
}

// None of these signatures holds a zero byte; a view made from a plain literal would end at it.
const std::string_view kPng = "\x89PNG\r\n\x1A\n";
const std::string_view kJpeg = "\xFF\xD8\xFF\xE0";
const std::string_view kPdf = "%PDF-1.4";

/// Streams in-memory attachment data in chunks and counts the reads; block ids fail.
struct FakeStreamer {
  // Counts calls of the streamer, not chunks, so one picture of 8 MiB is one read.
  std::size_t reads = 0;
  // The callable captures `this`, so the FakeStreamer must outlive it. Callables taken from one
  // FakeStreamer share its counter.
  service::AttachmentStreamer callable() {
    return [this](const archive::AttachmentData& data,
                  const archive::AttachmentSink& sink) -> std::expected<void, std::string> {
      // Counted before the data is looked at, so a read that fails is counted too.
      ++reads;
      const auto* memory = std::get_if<archive::InMemory>(&data);
      if (memory == nullptr) return std::unexpected("block not found");
      // Chunks of 1 MiB make a large picture arrive in several calls, eight for 8 MiB, so the
      // receiver has to append rather than replace. Empty data never reaches the sink.
      constexpr std::size_t kChunk = 1 << 20;
      const std::span<const std::uint8_t> all(memory->bytes);
      for (std::size_t pos = 0; pos < all.size(); pos += kChunk) {
        // A sink that refuses a chunk ends the stream, and its error becomes the result of the
        // read.
        if (auto sent = sink(all.subspan(pos, std::min(kChunk, all.size() - pos))); !sent) return sent;
      }
      return {};
    };
  }
};

// `size` is the size the record claims. Left out, it equals the number of bytes; given, it can
// disagree with them, as in the test of a file that delivers too much.
archive::Attachment image(std::string content_id, Bytes bytes, std::optional<std::uint64_t> size = {}) {
  archive::Attachment attachment;
  attachment.content_id = std::move(content_id);
  // Taken before `bytes` is moved away on the next line; afterwards its size could no longer be
  // relied on.
  const std::uint64_t recorded = size.value_or(bytes.size());
  attachment.content = archive::content::File{.data = archive::InMemory{std::move(bytes)}, .size = recorded};
  return attachment;
}

// The default code page 65001 is UTF-8.
archive::MessageRecord html_record(std::string_view html, std::uint32_t code_page = 65001) {
  archive::MessageRecord record;
  record.bodies.html = archive::HtmlBytes{bytes_of(html), code_page};
  return record;
}

// Checks that the first body is HTML; others may follow it. The result refers into `rendered`, so
// a test that passes a temporary must copy or use the body within the same statement.
const service::MessageBody& only_html(const service::RenderedBody& rendered) {
  EXPECT_FALSE(rendered.bodies.empty());
  EXPECT_EQ(rendered.bodies.front().kind, service::BodyKind::Html);
  return rendered.bodies.front();
}

// Has to match the renderer's note word for word, because the tests compare whole strings.
std::string not_shown_note(int count) {
  return std::to_string(count) +
         " inline image(s) are not shown here (too large, unreadable or not a common image format). They are listed "
         "with the attachments.";
}

TEST(RenderMessageBody, PlainTextOnly) {
  archive::MessageRecord record;
  record.bodies.body = "Hello <b>there</b>";
  // Has a content id, but no HTML refers to it, so it must not be opened.
  record.attachments.push_back(image("<a@b>", file_of(kPng, 10)));
  FakeStreamer streamer;
  const service::RenderedBody rendered = service::render_message_body(record, streamer.callable());
  ASSERT_EQ(rendered.bodies.size(), 1U);
  // The tags come back as they were stored: this content is text, not markup, and is not escaped
  // or sanitised.
  EXPECT_EQ(rendered.bodies[0], (service::MessageBody{.kind = service::BodyKind::Plain,
                                                      .label = "Plain text",
                                                      .content = "Hello <b>there</b>",
                                                      .formatting_preserved = true}));
  EXPECT_TRUE(rendered.referenced_content_ids.empty());
  EXPECT_EQ(streamer.reads, 0U);
}

TEST(RenderMessageBody, HtmlFirstThenText) {
  // The event handler and the remote address must both go. The img tag itself stays, without its
  // source, and the address is counted as one blocked picture.
  archive::MessageRecord record = html_record("<p onclick=x>Hi</p><img src=\"http://t/p.gif\">");
  record.bodies.body = "Hi";
  FakeStreamer streamer;
  const service::RenderedBody rendered = service::render_message_body(record, streamer.callable());
  ASSERT_EQ(rendered.bodies.size(), 2U);
  // The whole structure is compared, so the fields not named here must have their default values.
  EXPECT_EQ(rendered.bodies[0], (service::MessageBody{.kind = service::BodyKind::Html,
                                                      .label = "HTML",
                                                      .content = "<p>Hi</p><img>",
                                                      .formatting_preserved = true,
                                                      .blocked_remote_images = 1}));
  EXPECT_EQ(rendered.bodies[1].label, "Plain text");
  EXPECT_EQ(service::to_string(rendered.bodies[0].kind), "html");
}

TEST(RenderMessageBody, EmbedsReferencedImagesOnly) {
  // Three references but two ids: the first and third differ only in case, and "photo%40x" is
  // percent-decoded to "photo@x".
  archive::MessageRecord record =
      html_record("<img src=\"cid:IMAGE1.PART\"><img src=\"cid:photo%40x\"><img src=\"cid:Image1.part\">");
  record.attachments.push_back(image("<Image1.part>", file_of(kPng, 20)));
  record.attachments.push_back(image("image1.part", file_of(kJpeg, 20)));  // same id: never read
  record.attachments.push_back(image("photo@x", file_of(kJpeg, 4)));       // declared octet-stream, still JPEG
  // The declared type plays no part: the expected URI says image/jpeg, as the first bytes do.
  record.attachments.back().mime_tag = "application/octet-stream";
  record.attachments.push_back(image("unreferenced@x", file_of(kPng, 20)));
  FakeStreamer streamer;
  const service::RenderedBody rendered = service::render_message_body(record, streamer.callable());
  const service::MessageBody& html = only_html(rendered);
  // Twenty bytes encode to 28 characters with one "=", four bytes to 8 with two.
  EXPECT_EQ(html.content,
            "<img src=\"data:image/png;base64,iVBORw0KGgoAAAAAAAAAAAAAAAA=\"><img "
            "src=\"data:image/jpeg;base64,/9j/4A==\"><img src=\"data:image/png;base64,iVBORw0KGgoAAAAAAAAAAAAAAAA=\">");
  EXPECT_TRUE(html.notes.empty());
  // Two reads serve three pictures, since the first and third share one attachment; neither the
  // duplicate id nor the unreferenced file is opened.
  EXPECT_EQ(streamer.reads, 2U);
  EXPECT_EQ(rendered.referenced_content_ids, (std::set<std::string>{"image1.part", "photo@x"}));
}

TEST(RenderMessageBody, AngleBracketsCountOnlyOnTheContentId) {
  archive::MessageRecord record = html_record("<img src=\"cid:<a@b>\"><img src=\"cid:&lt;a@b&gt;\">");
  // This id loses its brackets and its capitals and becomes "a@b", which equals neither reference.
  record.attachments.push_back(image("<A@B>", file_of(kPng, 8)));
  FakeStreamer streamer;
  const service::RenderedBody rendered = service::render_message_body(record, streamer.callable());
  // References that hold angle brackets keep them, so they name no attachment: nothing is read.
  EXPECT_EQ(only_html(rendered).content, "<img><img>");
  EXPECT_EQ(streamer.reads, 0U);
  // Rules out only the stripped id; whether the set holds the bracketed forms is left open.
  EXPECT_FALSE(rendered.referenced_content_ids.contains("a@b"));
}

// One row of the limits test: the recorded sizes in bytes, in the order of their references, and
// how many of those pictures are to be embedded.
struct LimitCase {
  const char* name;
  std::vector<std::uint64_t> sizes;
  std::uint64_t embedded;
};

TEST(RenderMessageBody, KeepsTheInlineImageLimits) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  const LimitCase cases[] = {
      {"exactly the largest image", {service::MAX_INLINE_IMAGE_BYTES}, 1},
      {"one byte more", {service::MAX_INLINE_IMAGE_BYTES + 1}, 0},
      {"five of 8 MiB then one more", {8 * kMiB, 8 * kMiB, 8 * kMiB, 8 * kMiB, 8 * kMiB, 1}, 5},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string html;
    archive::MessageRecord record;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      // The ids i0, i1 and so on tie each reference to the attachment added in the same pass.
      html += "<img src=\"cid:i" + std::to_string(i) + "\">";
      record.attachments.push_back(image("i" + std::to_string(i), file_of(kPng, c.sizes[i])));
    }
    record.bodies.html = archive::HtmlBytes{bytes_of(html), 65001};
    FakeStreamer streamer;
    const service::MessageBody body = only_html(service::render_message_body(record, streamer.callable()));
    std::size_t shown = 0;
    // Each embedded picture contributes one such prefix; searching on from `at + 1` keeps a match
    // from being found twice.
    for (std::size_t at = body.content.find("data:image/png"); at != std::string::npos;
         at = body.content.find("data:image/png", at + 1)) {
      ++shown;
    }
    EXPECT_EQ(shown, c.embedded);
    // In the last row 6 - 5 = 1, so one note with the count 1 is expected. With nothing missing
    // there must be no note at all.
    const auto missing = static_cast<int>(c.sizes.size() - c.embedded);
    EXPECT_EQ(body.notes,
              missing == 0 ? std::vector<std::string>{} : std::vector<std::string>{not_shown_note(missing)});
    // A picture over a limit must be refused without being read. The last row depends on this: its
    // sixth file has one byte, too short for a signature, so the output would be the same had it
    // been read, and only the count of 5 shows that the limit came first.
    EXPECT_EQ(streamer.reads, c.embedded);
  }
}

TEST(RenderMessageBody, CountsWhatCannotBeShown) {
  archive::MessageRecord record = html_record("<img src=\"cid:pdf\"><img src=\"cid:gone\"><img src=\"cid:long\">");
  record.attachments.push_back(image("pdf", file_of(kPdf, 100)));
  // The record claims PNG but the bytes begin like a PDF, and the bytes decide.
  record.attachments.back().mime_tag = "image/png";
  archive::Attachment gone = image("gone", {});
  // Replaces the in-memory content with a node reference, which the FakeStreamer answers with an
  // error.
  gone.content = archive::content::File{.data = archive::NodeData{0x1234}, .size = 10};
  record.attachments.push_back(gone);
  // Delivers more than its record's size: never buffered past it.
  record.attachments.push_back(image("long", file_of(kPng, 64), 16));
  FakeStreamer streamer;
  const service::MessageBody body = only_html(service::render_message_body(record, streamer.callable()));
  EXPECT_EQ(body.content, "<img><img><img>");
  // A wrong format, a failed read and an overlong file are counted together in one note.
  EXPECT_EQ(body.notes, std::vector<std::string>{not_shown_note(3)});
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(RenderMessageBody, SaysWhatTheBoundsOfTheHtmlLeaveOut) {
  const std::string too_deep = "The end of this message's HTML is not shown here (its markup nests too deeply).";
  const std::string flattened =
      "Some of this message's formatting is not shown here (its markup nests too deeply); the text inside it is "
      "shown.";
  const std::string attributes =
      "Some of this message's formatting is not shown here (a tag has more than 100 attributes).";
  const std::string too_long = "The end of this message's HTML is not shown here (it is longer than 4 MiB).";
  std::string fonts;
  // No font is closed, so the last line sits 300 elements deep. The expected note speaks of lost
  // formatting only, and the end of the test checks that the text survives.
  for (int i = 1; i <= 300; ++i) fonts += "<font face=Arial>line " + std::to_string(i) + "<br>";
  fonts += "<p>The closing paragraph.</p>";
  // One row: the HTML and the notes expected after the one about the missing picture, in order.
  struct Case {
    const char* name;
    std::string html;
    std::vector<std::string> notes;
  };
  // The last row puts 1500 bytes of tags before a filler as long as the limit itself, so it is too
  // long whatever that limit is, and its length note must come before the nesting note.
  const Case cases[] = {
      {"ordinary", "<p><b>Hello</b></p>", {}},
      {"300 unclosed fonts", fonts, {flattened}},
      {"many attributes", "<p" + repeated(" a", 150) + ">x</p>", {attributes}},
      {"deep tags in a style sheet inside svg", "<svg><style>" + repeated("<g>", 300), {too_deep}},
      {"too long and too deep",
       repeated("<div>", 300) + std::string(service::kMaxDisplayHtmlBytes, 'x'),
       {too_long, flattened}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Notes on pictures come first, then those on the markup.
    archive::MessageRecord record = html_record("<img src=\"cid:gone\">" + c.html);
    // A PDF cannot be shown as a picture, so each row also gets a picture note and the order of
    // the two sorts is tested.
    record.attachments.push_back(image("gone", file_of(kPdf, 10)));
    FakeStreamer streamer;
    const service::MessageBody body = only_html(service::render_message_body(record, streamer.callable()));
    std::vector<std::string> notes = {not_shown_note(1)};
    notes.insert(notes.end(), c.notes.begin(), c.notes.end());
    EXPECT_EQ(body.notes, notes);
  }
  // Every line and the closing paragraph of the 300 fonts are shown.
  FakeStreamer streamer;
  const service::MessageBody body = only_html(service::render_message_body(html_record(fonts), streamer.callable()));
  std::size_t from = 0;
  for (int i = 1; i <= 300; ++i) {
    const std::string line = "line " + std::to_string(i) + "<br>";
    from = body.content.find(line, from);
    ASSERT_NE(from, std::string::npos) << line;
  }
  EXPECT_NE(body.content.find("The closing paragraph.", from), std::string::npos);
}

TEST(RecogniseImageType, NeedsTheWholeSignature) {
  EXPECT_EQ(service::recognise_image_type(bytes_of("GIF89a")), "image/gif");
  // Two bytes are the whole signature of this format.
  EXPECT_EQ(service::recognise_image_type(bytes_of("BM")), "image/bmp");
  // The four bytes after RIFF hold a length and may have any value. Thirteen bytes are enough
  // here; the next line, one letter shorter, is not recognised.
  EXPECT_EQ(service::recognise_image_type(bytes_of("RIFF\1\2\3\4WEBPV")), "image/webp");
  EXPECT_EQ(service::recognise_image_type(bytes_of("RIFF\1\2\3\4WEBP")), std::nullopt);
  // Two bytes are too few for a JPEG; the signature goes on with another FF.
  EXPECT_EQ(service::recognise_image_type(bytes_of("\xFF\xD8")), std::nullopt);
  EXPECT_EQ(service::recognise_image_type(bytes_of("")), std::nullopt);
}

TEST(RenderMessageBody, DecodesByLabelAndByteOrderMark) {
  // windows-1252 by its code page, but the bytes start with FF FE: UTF-16LE wins.
  Bytes utf16 = {0xFF, 0xFE};
  for (const char c : std::string_view("<p>\xE9</p>")) {
    // Each character becomes its own byte followed by a zero, which is UTF-16LE for code points
    // below 256. E9 is the code point of the accented e, hence C3 A9 in the UTF-8 result.
    utf16.push_back(static_cast<std::uint8_t>(c == '\xE9' ? 0xE9 : c));
    utf16.push_back(0);
  }
  archive::MessageRecord record;
  record.bodies.html = archive::HtmlBytes{utf16, 1252};
  FakeStreamer streamer;
  EXPECT_EQ(only_html(service::render_message_body(record, streamer.callable())).content, "<p>\xC3\xA9</p>");

  // With no byte order mark the record's code page decides over the charset the HTML declares: a
  // lone E9 is a letter in windows-1252 but malformed in UTF-8.
  archive::MessageRecord cp1252 = html_record("<meta charset=\"utf-8\"><p>\xE9</p>", 1252);
  EXPECT_EQ(only_html(service::render_message_body(cp1252, streamer.callable())).content, "<p>\xC3\xA9</p>");
}

TEST(RenderMessageBody, FindsTheInlineImagesOfAUtf16Body) {
  // References are read from the decoded text: in the stored UTF-16 bytes "cid:" never appears.
  Bytes utf16 = {0xFF, 0xFE};
  for (const char c : std::string_view("<img src=\"cid:logo@x\">")) {
    utf16.push_back(static_cast<std::uint8_t>(c));
    utf16.push_back(0);
  }
  archive::MessageRecord record;
  // Code page 1200 is UTF-16LE, so here the label and the byte order mark agree.
  record.bodies.html = archive::HtmlBytes{utf16, 1200};
  record.attachments.push_back(image("<logo@x>", file_of(kPng, 20)));
  FakeStreamer streamer;
  const service::RenderedBody rendered = service::render_message_body(record, streamer.callable());
  EXPECT_EQ(rendered.referenced_content_ids, (std::set<std::string>{"logo@x"}));
  EXPECT_EQ(only_html(rendered).content, "<img src=\"data:image/png;base64,iVBORw0KGgoAAAAAAAAAAAAAAAA=\">");
}

TEST(DecodeHtmlBody, FollowsTheLabelUnlessAByteOrderMarkSaysOtherwise) {
  using namespace std::string_view_literals;
  // The sv suffix is needed because the literal holds zero bytes; without it the text would end at
  // the first one. The mark itself does not appear in the result.
  EXPECT_EQ(service::decode_html_body(bytes_of("\xFF\xFE<\0\xE9\0"sv), "windows-1252"), "<\xC3\xA9");
  EXPECT_EQ(service::decode_html_body(bytes_of("\xFE\xFF\0<"sv), "utf-8"), "<");
  // The UTF-8 mark overrides the label: read as windows-1252, C3 A9 would give two characters
  // instead of one.
  EXPECT_EQ(service::decode_html_body(bytes_of("\xEF\xBB\xBF\xC3\xA9"), "windows-1252"), "\xC3\xA9");
  // Labels are matched without regard to case or surrounding spaces.
  EXPECT_EQ(service::decode_html_body(bytes_of("\xE9"), " Latin1 "), "\xC3\xA9");
  // An unknown label falls back to UTF-8, where C3 A9 is valid and the stray FF becomes the
  // replacement character, EF BF BD.
  EXPECT_EQ(service::decode_html_body(bytes_of("\xC3\xA9\xFF"), "no-such-label"), "\xC3\xA9\xEF\xBF\xBD");
  EXPECT_EQ(service::decode_html_body(bytes_of(""), ""), "");
}

TEST(RenderMessageBody, NotesHtmlRecoveredFromRtf) {
  archive::MessageRecord record;
  // The fromhtml1 control word marks RTF that wraps an HTML body, and the htmltag groups carry the
  // original tags. Putting those back around the "x" gives a paragraph with two pictures.
  const std::string rtf =
      "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p>}x{\\*\\htmltag <img src=\"cid:a\">}{\\*\\htmltag <img "
      "src=\"cid:b\">}{\\*\\htmltag </p>}}";
  record.bodies.rtf_compressed = quillmere_test::store_mela(rtf);
  record.bodies.has_rtf = true;
  record.attachments.push_back(image("a", file_of(kPdf, 10)));
  record.attachments.push_back(image("b", file_of(kPdf, 10)));
  FakeStreamer streamer;
  const service::RenderedBody rendered = service::render_message_body(record, streamer.callable());
  const service::MessageBody& html = only_html(rendered);
  // The picture note comes before the one on where the HTML came from.
  EXPECT_EQ(html.notes,
            (std::vector<std::string>{not_shown_note(2), "Recovered from the message's rich-text (RTF) body."}));
}

TEST(RenderMessageBody, TextConvertedFromNativeRtf) {
  archive::MessageRecord record;
  // Without fromhtml there is no HTML to recover, so the text is derived from the RTF itself.
  record.bodies.rtf_compressed = quillmere_test::store_mela("{\\rtf1\\ansi\\deff0 Hello {\\b bold} world}");
  record.bodies.has_rtf = true;
  FakeStreamer streamer;
  const service::RenderedBody rendered = service::render_message_body(record, streamer.callable());
  ASSERT_FALSE(rendered.bodies.empty());
  // Takes the last body, which leaves open whether another one precedes it.
  const service::MessageBody& text = rendered.bodies.back();
  EXPECT_EQ(text.kind, service::BodyKind::RtfDerived);
  EXPECT_EQ(text.label, "Text from RTF");
  EXPECT_FALSE(text.formatting_preserved);
  ASSERT_FALSE(text.notes.empty());
  // Only the first note is fixed here; notes on particular losses may follow.
  EXPECT_EQ(text.notes.front(),
            "This message was written in rich text (RTF). Only its text is shown; fonts, colours, tables and pictures "
            "are not.");
  EXPECT_EQ(service::to_string(text.kind), "rtf-derived");
}

TEST(RtfLossNotes, KeepsDescriptionsButTheFormattingOne) {
  // An entry counts only if it starts with the prefix including its final space. The fourth does
  // and has an empty description, hence "Not shown: ."; the fifth lacks the space and gives
  // nothing, like the third, which reports no loss. The formatting entry is left out of the
  // result.
  const std::vector<std::string> conversions = {
      "not representable outside the kept RTF part: RTF formatting (fonts, colours, tables, layout)",
      "not representable outside the kept RTF part: embedded objects",
      "decoded compressed RTF",
      "not representable outside the kept RTF part: ",
      "not representable outside the kept RTF part:",
  };
  EXPECT_EQ(service::rtf_loss_notes(conversions),
            (std::vector<std::string>{"Not shown: embedded objects.", "Not shown: ."}));
}

TEST(RenderMessageBody, NoBodiesGiveNothing) {
  FakeStreamer streamer;
  // A record without bodies gives an empty list, not one body with empty content.
  const service::RenderedBody rendered = service::render_message_body(archive::MessageRecord{}, streamer.callable());
  EXPECT_TRUE(rendered.bodies.empty());
  EXPECT_TRUE(rendered.referenced_content_ids.empty());
}

}  // namespace
