// index_doc_bench.cpp - how fast items become index documents: docs/s and MB/s of indexed text.
//
// Two inputs: in-memory items with realistic plain-text and HTML bodies, recipients and
// attachments (always), and every item of the real sample archive read once into memory (when
// the sample is there). Each iteration builds the documents of all items, beside a plain copy
// of the text the documents hold (built once beforehand). `--smoke` builds a few items once,
// for CI.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "document/index_doc.hpp"
#include "fixtures.hpp"

#include "bench_support.hpp"

namespace {

// ASCII words are mixed with accented Latin and Japanese ones, so the generated text holds
// multi-byte UTF-8 and its byte size exceeds its character count.
constexpr std::string_view kWords[] = {
    "quarterly", "budget", "review",  "meeting",  "attached", "please", "find", "the",    "report", "numbers",
    "project",   "Zürich", "déjà",    "naïve",    "schedule", "東京",   "会議", "and",    "of",     "to",
    "regards",   "thanks", "invoice", "deadline", "draft",    "final",  "team", "Montag", "über",   "straße",
};

// All text comes from one generator whose state advances with every pick, so the order of calls is
// part of the input: an extra call anywhere changes all text made after it.
class TextMaker {
 public:
  explicit TextMaker(std::uint32_t seed) : random_(seed) {}

  std::string words(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      // A sentence and line end replaces the space before every 14th word: 30 words get breaks
      // before indexes 14 and 28. Index 0 is excluded first, since 0 % 14 is also 0.
      if (i != 0) out += (i % 14 == 0) ? ".\r\n" : " ";
      out += kWords[pick(std::size(kWords))];
    }
    return out;
  }

  // A mail client's HTML: a head with styles, paragraphs, a table, entities and a comment.
  std::string html(std::size_t paragraphs) {
    std::string out =
        "<html><head><meta charset=\"utf-8\"><style>p{margin:0} .x{color:#333}</style></head>"
        "<body lang=\"EN-GB\"><!-- generated -->";
    for (std::size_t i = 0; i < paragraphs; ++i) {
      out += fmt::format("<p class=\"MsoNormal\"><span style=\"font-family:Calibri\">{}&nbsp;&amp; {}</span></p>\r\n",
                         words(25), words(10));
      // Paragraphs 0, 5, 10 and so on are followed by a table, so 10 paragraphs give two tables.
      if (i % 5 == 0) out += fmt::format("<table><tr><td>{}</td><td>&#8364;{}</td></tr></table>", words(3), i);
    }
    out += "</body></html>";
    return out;
  }

  // The distribution includes both ends, hence bound - 1. The bound must be at least 1, because 0
  // would wrap to the largest size_t.
  std::size_t pick(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }

 private:
  std::mt19937 random_;
};

// The address depends on n alone, while the name also takes a random word. The same n can
// therefore appear under different names with one address.
archive::Address person(TextMaker& maker, std::size_t n) {
  archive::Address a;
  a.name = fmt::format("{} Person{}", maker.words(1), n);
  a.address = fmt::format("person{}@example.com", n);
  return a;
}

std::vector<archive::MessageRecord> synthetic_items(std::size_t count) {
  // The fixed seed gives each run the same items, so figures from different runs can be compared.
  TextMaker maker(20240601);
  std::vector<archive::MessageRecord> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    archive::MessageRecord item;
    // Steps of 32 keep the ids distinct and leave their low five bits unchanged: 0x200004,
    // 0x200024, 0x200044.
    item.nid = static_cast<std::uint32_t>(0x200004 + 32 * i);
    item.subject = maker.words(6);
    item.sender = person(maker, i);
    // Items get one to four recipients in turn. Item 3 gets persons 4 to 7; numbering from i + 1
    // keeps the sender out of the list.
    for (std::size_t r = 0; r < 1 + i % 4; ++r) {
      archive::Recipient recipient;
      recipient.mailbox = person(maker, i + r + 1);
      item.recipients.push_back(std::move(recipient));
    }
    // This relies on the loop above having added at least one recipient and on person() having set
    // its name.
    item.display_to = *item.recipients.front().mailbox.name;
    item.submit_time = 132854688000000000 + i * 600000000;
    // Every third item has a plain body of 400 to 1199 words; the others have HTML of 10 to 69
    // paragraphs. Together with the attachment on every fourth item, the mix repeats every 12
    // items.
    if (i % 3 == 0) {
      item.bodies.body = maker.words(400 + maker.pick(800));
    } else {
      const std::string html = maker.html(10 + maker.pick(60));
      item.bodies.html = archive::HtmlBytes{{html.begin(), html.end()}, 65001};
    }
    if (i % 4 == 0) {
      archive::Attachment attachment;
      attachment.content = archive::content::File{archive::NodeData{0x100}, 1000};
      attachment.long_filename = fmt::format("{}.pdf", maker.words(2));
      item.attachments.push_back(std::move(attachment));
    }
    items.push_back(std::move(item));
  }
  return items;
}

// A missing sample or a failed open gives an empty list, which main takes as the sign not to
// register the sample benchmark.
std::vector<archive::MessageRecord> sample_items() {
  std::vector<archive::MessageRecord> items;
  const auto path = testing_fixtures::sample_path("sample-large.pst");
  if (!path) return items;
  auto source = archive::ArchiveSource::open(*path);
  if (!source) return items;
  for (const std::uint32_t nid : source->item_ids()) {
    // Items that fail to read are left out, so the docs counter shows how many were really loaded.
    if (auto item = source->read_item(nid)) items.push_back(std::move(*item));
  }
  return items;
}

// These must be the same five fields that copy_documents_text copies, or the build and its
// baseline would be compared over different byte counts.
std::size_t indexed_bytes(const service::IndexDoc& doc) {
  return doc.subject.size() + doc.sender_text.size() + doc.recipients.size() + doc.body.size() + doc.attachments.size();
}

// Folder and path are constant, so differences between documents come from the items alone.
service::IndexDoc index_doc(const archive::MessageRecord& item) {
  return service::build_index_doc(item, 0x8022, "Inbox/Projects");
}

/// The baseline: copies each document's indexed text fields.
std::size_t copy_documents_text(const std::vector<service::IndexDoc>& docs, std::vector<std::uint8_t>& scratch) {
  std::size_t copied = 0;
  for (const service::IndexDoc& doc : docs) {
    for (const std::string* field : {&doc.subject, &doc.sender_text, &doc.recipients, &doc.body, &doc.attachments}) {
      copied += bench_support::copy_into(scratch, field->data(), field->size());
    }
  }
  return copied;
}

void build_documents(benchmark::State& state, const std::vector<archive::MessageRecord>& items) {
  std::vector<service::IndexDoc> docs;
  // The baseline's documents are built before the loop, so that copying their text never includes
  // the cost of building them.
  for (const archive::MessageRecord& item : items) docs.push_back(index_doc(item));
  std::vector<std::uint8_t> scratch;
  bench_support::Beside beside;
  std::size_t bytes = 0;
  for (auto _ : state) {
    beside.measure([&] {
      std::size_t pass = 0;
      for (const archive::MessageRecord& item : items) {
        const service::IndexDoc doc = index_doc(item);
        pass += indexed_bytes(doc);
        // Keeps the compiler from treating the built document as unused and dropping work.
        benchmark::DoNotOptimize(doc.body.data());
      }
      // The running total feeds the throughput over all iterations, while the returned value
      // covers this pass only.
      bytes += pass;
      return pass;
    });
    beside.baseline(state, [&] { return copy_documents_text(docs, scratch); });
  }
  const auto iterations = static_cast<double>(state.iterations());
  // A rate counter is divided by the elapsed time, so it needs the total over the run: 3
  // iterations of 2000 items count as 6000 documents.
  state.counters["docs/s"] =
      benchmark::Counter(iterations * static_cast<double>(items.size()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["docs"] = static_cast<double>(items.size());
  beside.report(state);
}

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  const bool smoke = line.smoke;

  // The registered lambdas hold these vectors by reference and run only inside run_benchmarks, so
  // both must live until it returns. Six smoke items already cover both body kinds, with and
  // without an attachment.
  const std::vector<archive::MessageRecord> synthetic = synthetic_items(smoke ? 6 : 2000);
  const std::vector<archive::MessageRecord> sample = smoke ? std::vector<archive::MessageRecord>{} : sample_items();

  auto* synthetic_run = benchmark::RegisterBenchmark(
      "build_index_doc/synthetic", [&](benchmark::State& state) { build_documents(state, synthetic); });
  if (smoke) synthetic_run->Iterations(1);
  if (!sample.empty()) {
    benchmark::RegisterBenchmark("build_index_doc/sample_archive",
                                 [&](benchmark::State& state) { build_documents(state, sample); });
  }
  return bench_support::run_benchmarks(std::move(line));
}
