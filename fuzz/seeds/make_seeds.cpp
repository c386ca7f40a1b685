// make_seeds.cpp - writes the seed corpora of the fuzz targets into <corpus>/<target>/.
//
//   fuzz_make_seeds fuzz/corpus
//
// Each target's folder is emptied and written anew, so running it again after a change of the
// test writer gives the seeds that change implies. The archive seeds are made by the test PST
// writer in every format and block encoding (512-byte and 4 KiB pages, zlib blocks among the
// latter); the RTF and HTML seeds add the bodies of the real sample sample-bodies.pst when it
// is found (QUILLMERE_FIXTURES_DIR), as the tests find it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/rtf/decompress_rtf.hpp"
#include "archive/source/archive_source.hpp"
#include "fixtures.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/lzfu_compressor.hpp"
#include "pst_writer/messaging/folder_writer.hpp"
#include "pst_writer/messaging/message_writer.hpp"
#include "pst_writer/messaging/store_skeleton.hpp"

namespace {

namespace fs = std::filesystem;
namespace pw = pst_writer;
namespace pm = pst_writer::messaging;
using Bytes = std::vector<std::uint8_t>;

/// Seeds past this size are left out: the corpus stays small and the campaign fast.
constexpr std::size_t kMaxSeedBytes = 64 * 1024;

// One target's seed folder. Construction clears out the previous run's files, and write then adds
// seeds under the names it is given, so two seeds of the same name in one run would leave the
// later one while count took in both.
class SeedFolder {
 public:
  SeedFolder(const fs::path& root, std::string_view target) : dir_(root / target) {
    fs::create_directories(dir_);
    // Regular files directly inside the folder are removed; subfolders and what they hold stay.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.is_regular_file()) fs::remove(entry.path());
    }
  }

  // A stream that could not be opened or written ends the run through the exception main catches.
  // The count goes up after that check, so seeds left out for their size are not in it.
  void write(const std::string& name, std::span<const std::uint8_t> bytes) {
    // The limit itself still passes: 65536 bytes are written, 65537 are dropped without a message.
    if (bytes.size() > kMaxSeedBytes) return;
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (dir_ / name).string());
    ++count_;
  }
  // Text goes out by its length and with no terminator. A literal passed here becomes a view that
  // ends at its first NUL, so seeds with NULs inside need an explicit length.
  void write(const std::string& name, std::string_view text) {
    write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  [[nodiscard]] std::size_t count() const noexcept { return count_; }

 private:
  fs::path dir_;
  std::size_t count_ = 0;
};

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

constexpr std::string_view kHtmlRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
    "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <body>}\\htmlrtf {\\htmlrtf0 "
    "{\\*\\htmltag64 <p>}Hello \\'e9t\\'e9 \\u8364? caf\\'e9{\\*\\htmltag72 </p>}\\htmlrtf }\\htmlrtf0 "
    "{\\*\\htmltag4 &amp;}{\\*\\htmltag42 </body>}{\\*\\htmltag27 </html>}}";
// Plain text wrapped in RTF, with bytes that depend on the declared code page: \'cf\'f0\'e8 reads
// "При" in 1251 and would be Latin letters in 1252.
constexpr std::string_view kTextRtf =
    "{\\rtf1\\ansi\\ansicpg1251\\fromtext \\deff0{\\fonttbl{\\f0\\fmodern Courier;}}\\pard\\plain "
    "Line one\\par Line \\'cf\\'f0\\'e8\\par\\tab tabbed \\{braces\\}\\line end}";
constexpr std::string_view kNativeRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\uc1\\pard\\b Bold\\b0 \\cf1 red\\cf0  \\u20013?\\u25991? {\\pict\\pngblip 89504e47}"
    "{\\object\\objemb{\\*\\objdata 0102}}{\\*\\unknown skipped}\\par\\trowd\\cell\\row}";

// The fuller of the two messages: plain, HTML and compressed RTF bodies together, threading
// headers, two kinds of recipient address, and attachments that are small, large and a message of
// their own.
pm::MessageDraft mail_draft() {
  pm::MessageDraft mail{
      .message_class = "IPM.Note",
      .subject = "Quarterly figures \xE2\x82\xAC",
      .sender = {.name = "Ann Example", .address_type = "SMTP", .email = "ann@example.com", .smtp = "ann@example.com"},
      .display_to = "Bob; Carol",
      .submit_time = 0x01D8'0000'0000'0000ULL,
      .delivery_time = 0x01D8'0000'1000'0000ULL,
      .internet_message_id = "<m1@example.com>",
      .in_reply_to = "<m0@example.com>",
      .references = "<m-1@example.com> <m0@example.com>",
      .transport_headers = "Received: from a\r\nSubject: =?utf-8?q?Quarterly?=\r\n",
      .body = "Plain body\r\nwith two lines",
      .html = pm::HtmlDraft{.text = "<html><body><p>Hello <b>there</b></p></body></html>"},
      .rtf_compressed = quillmere_test::compress_lzfu(kHtmlRtf),
      .rtf_in_sync = true,
      .native_body = 3,
      .internet_code_page = 65001};
  // Bob has an SMTP address and no email field; Carol has an EX address and no SMTP one, so a
  // reader meets both cases.
  mail.recipients.push_back({.type = 1, .display_name = "Bob", .address_type = "SMTP", .smtp = "bob@example.com"});
  mail.recipients.push_back({.type = 2, .display_name = "Carol", .address_type = "EX", .email = "/o=org/cn=carol"});
  Bytes large(9000);
  // The text has eleven characters, so i % 11 runs from 0 to 10 and never reaches the literal's
  // terminating NUL; byte 11 is "a" again.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>("attachment "[i % 11]);
  mail.attachments.push_back(pm::AttachmentDraft::file("notes.txt", bytes_of("small attachment\r\n")));
  mail.attachments.push_back(pm::AttachmentDraft::file("large.bin", large, pw::ltp::Placement::Subnode));
  // The embedded message has no HTML body, which leaves the plain text and the RTF made from
  // kTextRtf.
  pm::MessageDraft inner{.message_class = "IPM.Note",
                         .subject = "Attached",
                         .body = "inner body",
                         .rtf_compressed = quillmere_test::compress_lzfu(kTextRtf)};
  mail.attachments.push_back(pm::AttachmentDraft::message(std::move(inner)));
  return mail;
}

// Counterpart of mail_draft for 8-bit storage. The HTML bytes CF F0 E8 are "При" in code page 1251
// and are not valid UTF-8, while the plain body holds the same word in UTF-8. The RTF goes through
// store_mela here, where the first message uses compress_lzfu.
pm::MessageDraft second_draft() {
  return pm::MessageDraft{.message_class = "IPM.Note",
                          .subject = "8-bit \xC3\xA9t\xC3\xA9",
                          .body = "Cyrillic \xD0\x9F\xD1\x80\xD0\xB8",
                          .html = pm::HtmlDraft{.text = "<p>\xCF\xF0\xE8</p>", .storage = pm::HtmlStorage::String8},
                          .rtf_compressed = quillmere_test::store_mela(kNativeRtf),
                          .message_code_page = 1251};
}

// Builds the same small mailbox for whichever format, crypt byte and zlib setting is asked for: a
// top folder, an Inbox below it and two messages in that Inbox. Differences between the archive
// seeds therefore come from the encoding and not from the content.
Bytes build_archive(pff::PstFormat format, std::uint8_t crypt, bool zlib) {
  pw::ArchiveBuilder builder({.format = format, .crypt_byte = crypt, .zlib_data_blocks = zlib});
  // Folders take the type value 0x02 and messages 0x04; the second argument tells apart the nodes
  // of one type.
  const std::uint32_t top = pw::make_nid(0x02, 0x401);
  const std::uint32_t inbox = pw::make_nid(0x02, 0x402);
  const std::uint32_t first = pw::make_nid(0x04, 0x1001);
  const std::uint32_t second = pw::make_nid(0x04, 0x1002);
  pm::write_store_skeleton(builder, top, "Top of Personal Folders");
  // The Inbox lists its messages by node id before they are written. The ids in contents must be
  // those given to write_message below, and content_count must equal the number of rows, here 2; a
  // new message needs a change in all three places.
  pm::write_folder(builder,
                   {.nid = inbox,
                    .parent = top,
                    .display_name = "Inbox",
                    .container_class = "IPF.Note",
                    .content_count = 2,
                    .contents = {{.nid = first, .subject = "Quarterly"}, {.nid = second, .subject = "8-bit"}}});
  pm::write_message(builder, {.nid = first, .nid_parent = inbox}, mail_draft());
  pm::write_message(builder, {.nid = second, .nid_parent = inbox}, second_draft());
  const pw::FileImage image = builder.build();
  return Bytes(image.bytes().begin(), image.bytes().end());
}

// Writes one archive per row of the table. An image larger than kMaxSeedBytes is silently skipped
// by write, so a count below the number of rows is the sign that the mailbox has grown too big.
void archive_seeds(SeedFolder& folder) {
  struct Variant {
    const char* name;
    pff::PstFormat format;
    std::uint8_t crypt;
    bool zlib;
  };
  // The crypt byte is 0, 1 or 2 for the none, permute and cyclic of the file names. The zlib rows
  // all use the 4 KiB format, once with each crypt byte.
  const Variant variants[] = {
      {"unicode-none.pst", pff::PstFormat::Unicode, 0, false},
      {"unicode-permute.pst", pff::PstFormat::Unicode, 1, false},
      {"unicode-cyclic.pst", pff::PstFormat::Unicode, 2, false},
      {"4k-permute.pst", pff::PstFormat::Unicode4k, 1, false},
      {"4k-zlib-none.pst", pff::PstFormat::Unicode4k, 0, true},
      {"4k-zlib-permute.pst", pff::PstFormat::Unicode4k, 1, true},
      {"4k-zlib-cyclic.pst", pff::PstFormat::Unicode4k, 2, true},
  };
  for (const Variant& variant : variants)
    folder.write(variant.name, build_archive(variant.format, variant.crypt, variant.zlib));
}

/// The compressed RTF and the HTML bodies of the real sample's items, when it is there.
struct SampleBodies {
  // Still compressed, as read from the items; rtf_seeds does the decompression.
  std::vector<Bytes> rtf_streams;
  std::vector<Bytes> html;
};

// A missing sample is no error: the result is empty and the other seeds are still made. A sample
// that is found but cannot be opened throws, which ends the run.
SampleBodies sample_bodies() {
  SampleBodies bodies;
  const auto path = testing_fixtures::sample_path("sample-bodies.pst");
  if (!path) {
    std::fprintf(stderr, "make_seeds: sample-bodies.pst not found; its bodies are left out\n");
    return bodies;
  }
  auto source = archive::ArchiveSource::open(*path);
  if (!source) throw std::runtime_error("cannot open " + path->string());
  for (const std::uint32_t nid : source->item_ids()) {
    auto record = source->read_item(nid);
    // An unreadable item is passed over. Positions in the two lists count the bodies found, so
    // rtf_streams[2] and html[2] need not come from the same item.
    if (!record) continue;
    if (record->bodies.rtf_compressed) bodies.rtf_streams.push_back(*record->bodies.rtf_compressed);
    if (record->bodies.html) bodies.html.push_back(record->bodies.html->bytes);
  }
  return bodies;
}

// Fills two corpora from the same texts: the decompressor gets each one as LZFu and as a stored
// stream, the RTF converter gets the plain bytes. The three built-in texts give six compressed
// seeds and three plain ones.
void rtf_seeds(SeedFolder& compressed, SeedFolder& plain, const SampleBodies& sample) {
  const std::pair<const char*, std::string_view> texts[] = {
      {"html", kHtmlRtf}, {"text", kTextRtf}, {"native", kNativeRtf}};
  for (const auto& [name, rtf] : texts) {
    compressed.write(std::string("lzfu-") + name, quillmere_test::compress_lzfu(rtf));
    compressed.write(std::string("mela-") + name, quillmere_test::store_mela(rtf));
    plain.write(name, rtf);
  }
  // Both folders use the index of the compressed stream, so plain sample-3 is the decompressed
  // form of compressed sample-3. A stream that fails to decompress stays in the first folder as a
  // seed and leaves a gap in the second.
  for (std::size_t i = 0; i < sample.rtf_streams.size(); ++i) {
    compressed.write("sample-" + std::to_string(i), sample.rtf_streams[i]);
    if (auto rtf = archive::decompress_rtf(sample.rtf_streams[i]))
      plain.write("sample-" + std::to_string(i), rtf->bytes);
  }
}

void html_seeds(SeedFolder& folder, const SampleBodies& sample) {
  // The first byte is the prefix limit of html_to_text_prefix.
  folder.write("basic", "\x10<p>Hello&nbsp;<b>World</b> &lt;x&gt; &#233;&#x20AC; &bogus;</p>");
  // Limit 8. The "<" inside the script is content and starts no tag, and the head, style and
  // comment put text in places other than the body.
  folder.write("blocks", "\x08<head><title>t</title></head><style>p{}</style><SCRIPT>x<y</SCRIPT><!-- c -->after");
  // Limit 64 is more than the 31 bytes that follow it, and the script element never ends.
  folder.write("unclosed", "\x40text <script src=a>never closed");
  // Limit 2 is less than the three bytes of the U+3000 that opens the text. A no-break space
  // follows later, and the closing FF FE is not valid UTF-8.
  folder.write("spaces", "\x02\xE3\x80\x80ideographic\xC2\xA0no-break\t\r\n word \xFF\xFE");
  for (std::size_t i = 0; i < sample.html.size(); ++i) {
    // Prefix limit 32. The braces make a vector of one byte; parentheses would make 32 zero bytes.
    Bytes seed{0x20};
    seed.insert(seed.end(), sample.html[i].begin(), sample.html[i].end());
    folder.write("sample-" + std::to_string(i), seed);
  }
}

// Search texts with known keys in mixed case, quoted phrases, dates, and faulty input: February 30
// is well formed but no such day, and the last query has an unknown key, an unclosed quote, an em
// space and the invalid byte FF.
void query_seeds(SeedFolder& folder) {
  const std::pair<const char*, std::string_view> queries[] = {
      {"fields", R"(FROM:Anna to:"Bob Smith" cc:c bcc:d subject:"big deal" report)"},
      {"dates", "after:2022-01-01 before:2022-12-31 in:Inbox folder:\"Sent Items\""},
      {"has", "has:attachment has:attachments has:nothing"},
      {"bad-date", "after:2022-02-30"},
      {"unknown-key", "foo:bar \"unclosed phrase \xE2\x80\x83 \xFF"},
  };
  for (const auto& [name, query] : queries) folder.write(name, query);
}

void text_seeds(SeedFolder& folder) {
  // Bytes that mean something in most encodings: ASCII, Latin high bytes, a UTF-8 sequence, a
  // Shift_JIS pair, an ISO-2022-JP escape, a GB18030 four-byte sequence and a BOM-like pair.
  const std::string_view sample = "Ab\x82\xA0\xE3\x81\x82\x88\x9F\x1B$B0!\x1B(B\x81\x30\x81\x30\xFF\xFE\x00\xD8\x41";
  // Puts the selector in front, which fuzz_text_decode reads as the first byte to pick the decoder
  // and the encoding.
  auto with_selector = [&](std::uint8_t selector, std::string_view bytes) {
    Bytes seed{selector};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
  };
  // Selectors 0 to 39 reach the plain decode, one for each of the 40 encodings.
  for (std::uint8_t encoding = 0; encoding < 40; ++encoding) {
    folder.write("decode-" + std::to_string(encoding), with_selector(encoding, sample));
  }
  // Selector 61 is in the range of decode_with_bom, with fall-back encoding 61 % 40 = 21. The
  // length 6 keeps the NULs, and the literal is split because "\xFEA" would be read as a single
  // escape.
  folder.write("bom-utf16le", with_selector(40 + 21, std::string_view("\xFF\xFE"
                                                                      "A\0B\0",
                                                                      6)));
  // Selector 110 picks decode_append with encoding 110 % 40 = 30.
  folder.write("append-gb18030", with_selector(80 + 30, sample));
  // The units are "A", the surrogate pair D83D DE00 (U+1F600) and a lone low surrogate DC00; the
  // ninth byte, "B", is half a unit.
  folder.write("utf16le", with_selector(120, std::string_view("A\0\x3D\xD8\x00\xDE\x00\xDC"
                                                              "B",
                                                              9)));
  // Selector 122 is even, so the next two bytes are the code page: E4 04 is 0x04E4 = 1252. Length
  // 7 leaves five bytes of string, "caf", E9 and one NUL.
  folder.write("8bit-1252", with_selector(122, std::string_view("\xE4\x04"
                                                                "caf\xE9\0\0",
                                                                7)));
  // B0 04 is 0x04B0 = 1200, the UTF-16LE code page, given here for an 8-bit string. Its five bytes
  // are two whole units and an odd zero byte.
  folder.write("8bit-1200", with_selector(122, std::string_view("\xB0\x04"
                                                                "A\0B\0\0",
                                                                7)));
  // A4 03 is 0x03A4 = 932; two double-byte Shift_JIS characters follow.
  folder.write("8bit-932", with_selector(122, std::string_view("\xA4\x03\x82\xA0\x88\x9F", 6)));
  folder.write("8bit-none", with_selector(121, "\x00\x00\xEF\xBB\xBFtext"));
}

void patch_seeds(SeedFolder& folder) {
  folder.write("unpatched", std::string_view());
  // Records: block (u16), offset (u16), op (bit 7: XOR; low bits + 1: count), bytes.
  auto record = [](std::uint16_t block, std::uint16_t offset, std::uint8_t op, Bytes bytes) {
    // The low byte goes first, so block 0x0102 is stored as 02 01. The caller must make op agree
    // with the number of bytes: a larger count would swallow the start of the next record.
    Bytes out{static_cast<std::uint8_t>(block), static_cast<std::uint8_t>(block >> 8),
              static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8), op};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  };
  // Each seed is two records, 16 bytes in all. For block 2 the first XORs four bytes (0x83: bit 7
  // set, 3 + 1) into block 14 at offset 26, and the second overwrites two (0x01: 1 + 1) in block
  // 17 at offset 2. Numbers past the last block or payload byte wrap round in the patcher.
  for (std::uint16_t block = 0; block < 8; ++block) {
    Bytes seed = record(static_cast<std::uint16_t>(block * 7), static_cast<std::uint16_t>(block * 13), 0x83,
                        {0x01, 0x80, 0xFF, 0x10});
    const Bytes second = record(static_cast<std::uint16_t>(block * 7 + 3), 2, 0x01, {0xFF, 0xFF});
    seed.insert(seed.end(), second.begin(), second.end());
    folder.write("block-" + std::to_string(block), seed);
  }
}

}  // namespace

// Returns 0 when all seeds are written, 1 on an exception and 2 on wrong usage.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_ROOT (the fuzz/corpus folder)\n", argv[0]);
    return 2;
  }
  try {
    const fs::path root = argv[1];
    // Read before the first SeedFolder exists, because making one deletes its old seeds: a sample
    // that cannot be opened then leaves the corpus as it was. A later failure leaves the folders
    // reached so far emptied or partly filled.
    const SampleBodies sample = sample_bodies();
    SeedFolder archive(root, "fuzz_archive");
    archive_seeds(archive);
    SeedFolder patch(root, "fuzz_sample_patch");
    patch_seeds(patch);
    // Both RTF folders are opened first since rtf_seeds fills them in one pass.
    SeedFolder compressed(root, "fuzz_rtf_decompress");
    SeedFolder plain(root, "fuzz_rtf_to_text");
    rtf_seeds(compressed, plain, sample);
    SeedFolder html(root, "fuzz_html_to_text");
    html_seeds(html, sample);
    SeedFolder query(root, "fuzz_query");
    query_seeds(query);
    SeedFolder text(root, "fuzz_text_decode");
    text_seeds(text);
    // The counts are printed without names, in the order in which the folders were made above.
    for (const SeedFolder* folder : {&archive, &patch, &compressed, &plain, &html, &query, &text}) {
      std::printf("%zu seeds\n", folder->count());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
