// eml_bench.cpp - whole items written as EML into a discarding sink: items and bytes per second.
//
// A batch of in-memory items, each with realistic plain-text and HTML bodies, transport
// headers, several recipients and, for most of them, a few small attachments (an inline
// image, a document, now and then an attached message), goes through `write_eml` one item
// after another on one thread, as a bulk export does. Figures: items per second ("items")
// and output bytes per second ("MB", 10^6 bytes), beside a plain copy of the same output bytes
// (written once beforehand), item by item.
//
//   eml_bench            the real figures (build in Release)
//   eml_bench --smoke    a tiny batch, once; what CI runs
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "archive/export/eml/write_eml.hpp"
#include "archive/io/discarding_sink.hpp"
#include "archive/io/vector_sink.hpp"

#include "bench_support.hpp"

namespace {

// The whole batch is built in memory before anything is timed, and write_items keeps a written
// copy of each item's EML beside it, so memory use grows with this count twice over.
constexpr std::size_t kFullBatch = 2000;
// Eight items still take both sides of each choice in make_item: items 3 and 7 have no files, and
// item 0 carries the attached message.
constexpr std::size_t kSmokeBatch = 8;

// Nothing lives in an archive here: every attachment is held in memory.
class NoArchive final : public archive::AttachmentStreamer {
 public:
  // Returns an error without calling the sink, so a reference into an archive is refused instead
  // of read as an empty attachment.
  std::expected<void, std::string> stream_attachment(const archive::AttachmentDataRef&,
                                                     const archive::ChunkSink&) override {
    return std::unexpected(std::string("no archive"));
  }
};

// A xorshift generator, so the same seed gives the same bytes in every run. The seed must not be
// zero, because zero stays zero through all three steps. From state 1 the steps give 0x2001,
// 0x2001 and 0x42021, and the first byte is 0x21.
std::vector<std::uint8_t> pseudo_random_bytes(std::size_t size, std::uint32_t state) {
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state);
  }
  return bytes;
}

std::string body_text(std::size_t index) {
  std::string text = fmt::format("Hello team,\n\nHere is update number {} on the project.\n", index);
  for (std::size_t paragraph = 0; paragraph < 12; ++paragraph) {
    text += fmt::format(
        "Paragraph {}: the quarterly figures for region {} came in above plan, and the shipping delays we "
        "discussed last week should be resolved by the end of the month.\n",
        paragraph, index % 17);
  }
  text += "\nBest regards,\nAnn\n";
  return text;
}

// Wraps each line of the text in a paragraph, an empty line included. The text goes in unescaped,
// so it must hold no markup characters; body_text produces none.
std::string body_html(const std::string& text) {
  std::string html = "<html><head><meta charset=\"utf-8\"></head><body>";
  std::size_t start = 0;
  while (start < text.size()) {
    // A last line without a newline makes find return npos, which the minimum turns into the
    // text's size; start then passes the end and the loop stops. For "a\n\nb" the pieces are "a",
    // an empty one and "b".
    const std::size_t end = std::min(text.find('\n', start), text.size());
    html += "<p>" + text.substr(start, end - start) + "</p>\r\n";
    start = end + 1;
  }
  // The cid matches the logo's content_id in make_item, without its angle brackets.
  html += "<img src=\"cid:logo@example.com\"></body></html>";
  return html;
}

archive::Attachment held_file(std::uint64_t index, std::string name, std::vector<std::uint8_t> bytes) {
  archive::Attachment attachment;
  attachment.index = index;
  attachment.method = archive::AttachMethod::from_stored(1);
  // Taken before the move below, after which the vector no longer reliably has its length.
  const std::uint64_t size = bytes.size();
  attachment.content = archive::content::File{archive::InMemory{std::move(bytes)}, size};
  attachment.long_filename = std::move(name);
  return attachment;
}

archive::MessageRecord make_item(std::size_t index) {
  archive::MessageRecord item;
  // Steps of 32 leave the low five bits, where a PST node id keeps its type, unchanged: 0x200024,
  // 0x200044 and so on.
  item.nid = static_cast<std::uint32_t>(0x200024 + 32 * index);
  item.message_class = "IPM.Note";
  // The UTF-8 en dash makes the subject more than plain ASCII.
  item.subject = fmt::format("Project update {} \xE2\x80\x93 status and next steps", index);
  item.sender = archive::Address{.name = "Ann Example", .address = "ann@example.com"};
  for (std::size_t r = 0; r < 4; ++r) {
    item.recipients.push_back(archive::Recipient{
        .recipient_type = archive::RecipientType::from_stored(r < 3 ? 1 : 2),
        .mailbox =
            archive::Address{.name = fmt::format("Colleague {}", r), .address = fmt::format("c{}@example.com", r)}});
  }
  item.submit_time = 133000000000000000ULL + index * 10000000ULL;
  item.internet_message_id = fmt::format("<update-{}@example.com>", index);
  item.transport_headers = fmt::format(
      "Received: from mx1.example.com (mx1.example.com [192.0.2.1])\r\n\tby mail.example.com; {}\r\n"
      "X-Mailer: Example Mail 1.0\r\nContent-Type: multipart/alternative; boundary=\"x\"\r\n\r\n",
      index);
  const std::string text = body_text(index);
  item.bodies.body = text;
  const std::string html = body_html(text);
  // 65001 is the Windows code page number of UTF-8, in agreement with the charset body_html
  // declares.
  item.bodies.html = archive::HtmlBytes{std::vector<std::uint8_t>(html.begin(), html.end()), 65001};

  if (index % 4 != 3) {
    archive::Attachment logo =
        held_file(0, "logo.png", pseudo_random_bytes(2048, static_cast<std::uint32_t>(index + 1)));
    logo.content_id = "<logo@example.com>";
    item.attachments.push_back(std::move(logo));
    item.attachments.push_back(
        held_file(1, "figures.xlsx", pseudo_random_bytes(6000, static_cast<std::uint32_t>(index + 7))));
  }
  // A multiple of ten is even, while the items without files have odd indexes, so attachments 0
  // and 1 are already there and the fixed index 2 below follows them.
  if (index % 10 == 0) {
    archive::MessageRecord forwarded;
    forwarded.nid = item.nid;
    forwarded.subject = "Original message";
    forwarded.sender = item.sender;
    forwarded.submit_time = item.submit_time;
    forwarded.bodies.body = body_text(index + 1);
    archive::Attachment attached;
    attached.index = 2;
    attached.method = archive::AttachMethod::from_stored(5);
    attached.display_name_property = "Original message";
    attached.content = archive::content::EmbeddedMessage{archive::Boxed<archive::MessageRecord>(std::move(forwarded))};
    item.attachments.push_back(std::move(attached));
  }
  return item;
}

// The position fills the low 20 bits, so seeds stay distinct for positions below 1,048,576. The id
// is widened before the shift so that its high bits are kept.
std::uint64_t eml_seed(const archive::MessageRecord& item, std::size_t position) {
  return (std::uint64_t{item.nid} << 20) | position;
}

/// Each item's EML, written once, for the copying baseline.
std::vector<std::vector<std::uint8_t>> written_outputs(const std::vector<archive::MessageRecord>& items) {
  NoArchive streamer;
  std::vector<std::vector<std::uint8_t>> outputs;
  for (std::size_t position = 0; position < items.size(); ++position) {
    archive::VectorSink sink;
    (void)archive::write_eml(items[position], streamer, eml_seed(items[position], position), sink);
    outputs.push_back(sink.take());
  }
  return outputs;
}

void write_items(benchmark::State& state, const std::vector<archive::MessageRecord>& items) {
  NoArchive streamer;
  // Made before the timed loop, with the same seeds, so that producing the baseline's input costs
  // the figures nothing.
  const std::vector<std::vector<std::uint8_t>> outputs = written_outputs(items);
  // Kept across passes: once grown to the largest output, it needs no further allocation.
  std::vector<std::uint8_t> scratch;
  bench_support::Beside beside;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    const auto start = bench_support::ThreadCpuClock::now();
    std::uint64_t pass = 0;
    for (std::size_t position = 0; position < items.size(); ++position) {
      archive::DiscardingSink discard;
      const auto& item = items[position];
      archive::EmlWriteResult result = archive::write_eml(item, streamer, eml_seed(item, position), discard);
      // Leaving here drops the unfinished pass, as its bytes and time are added only after the
      // last item.
      if (!result.outcome) {
        state.SkipWithError("an item was not written");
        return;
      }
      pass += result.outcome->bytes;
      benchmark::DoNotOptimize(result);
    }
    bytes += pass;
    beside.measure_elapsed(pass, bench_support::ThreadCpuClock::now() - start);
    beside.baseline(state, [&] {
      std::size_t copied = 0;
      for (const auto& output : outputs) copied += bench_support::copy_into(scratch, output.data(), output.size());
      return copied;
    });
  }
  // These two rates divide by the benchmark's own wall-clock time, whereas the "MB/s" from the
  // report uses the thread's processor time, so the two can differ on a busy machine.
  const auto written_items = static_cast<double>(state.iterations()) * static_cast<double>(items.size());
  state.counters["items"] = benchmark::Counter(written_items, benchmark::Counter::kIsRate);
  state.counters["MB"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
  beside.report(state);
}

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  const bool smoke = line.smoke;

  const std::size_t batch = smoke ? kSmokeBatch : kFullBatch;
  std::vector<archive::MessageRecord> items;
  items.reserve(batch);
  for (std::size_t index = 0; index < batch; ++index) items.push_back(make_item(index));

  // The lambda holds the items by reference, which works because the benchmarks run inside main,
  // before the vector is destroyed.
  auto* bench = benchmark::RegisterBenchmark(fmt::format("WriteEml/{}items", batch).c_str(),
                                             [&items](benchmark::State& state) { write_items(state, items); });
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
  // A fixed iteration count takes precedence over the minimum time that run_benchmarks adds under
  // --smoke.
  if (smoke) bench->Iterations(1);

  return bench_support::run_benchmarks(std::move(line));
}
