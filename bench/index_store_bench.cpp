// index_store_bench.cpp - how fast the search index takes documents, and how fast it answers.
//
// Writes 10,000 documents (about 2 KB of body text each) in the indexer's batches of 200 into a
// fresh index database, beside a plain copy of the same text; then runs a one-word search and a
// search with a date filter for one page of 50 rows, beside the page of an empty query (the
// newest 50 by the date index alone). `--smoke` writes 400 documents once, for CI.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/sqlite_index_store.hpp"

#include "bench_support.hpp"

namespace {

constexpr std::size_t kBatch = 200;
// The searches registered in main look for "invoice" and "report", so both words must stay in this
// list for them to find anything.
constexpr std::string_view kWords[] = {
    "quarterly", "budget", "review",  "meeting",  "attached", "please", "find", "the",    "report", "numbers",
    "project",   "Zürich", "déjà",    "naïve",    "schedule", "東京",   "会議", "and",    "of",     "to",
    "regards",   "thanks", "invoice", "deadline", "draft",    "final",  "team", "Montag", "über",   "straße",
};

// Only the subject, body and attachment names are random; the other fields follow from the index,
// which makes the share of documents behind a filter predictable.
std::vector<service::IndexDoc> make_documents(std::size_t count) {
  std::mt19937 random(20240601);
  const auto words = [&](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
      if (i != 0) out += ' ';
      out += kWords[std::uniform_int_distribution<std::size_t>(0, std::size(kWords) - 1)(random)];
    }
    return out;
  };
  std::vector<service::IndexDoc> docs;
  docs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    service::IndexDoc doc;
    doc.nid = static_cast<std::uint32_t>(0x200004 + 32 * i);
    // Documents are dealt out over 20 folders, and the id and path use the same remainder so that
    // they agree: document 23 goes to 0x8022 + 3 * 32 = 0x8082, "Folder 3".
    doc.folder = 0x8022 + static_cast<std::uint32_t>(i % 20) * 32;
    doc.folder_path = fmt::format("Top of Personal Folders/Folder {}", i % 20);
    doc.subject = words(6);
    doc.sender = fmt::format("Person {}", i % 97);
    doc.sender_text = fmt::format("Person {} person{}@example.com", i % 97, i % 97);
    // The recipient is the next of the 97 persons, wrapping at the end: document 96 is from person
    // 96 to person 0.
    doc.recipients = fmt::format("Person {} person{}@example.com", (i + 1) % 97, (i + 1) % 97);
    doc.date = 1640995200000 + static_cast<std::int64_t>(i) * 600000;
    doc.has_att = i % 4 == 0;
    doc.body = words(300);
    if (doc.has_att) doc.attachments = words(2) + ".pdf";
    docs.push_back(std::move(doc));
  }
  return docs;
}

std::size_t text_bytes(const service::IndexDoc& doc) {
  return doc.subject.size() + doc.sender_text.size() + doc.recipients.size() + doc.body.size() + doc.attachments.size();
}

// Smoke and full runs use different files, so one does not replace the other's database. The write
// and search benchmarks of one run share a path and depend on running one after the other.
std::filesystem::path bench_db(bool smoke) {
  return std::filesystem::temp_directory_path() /
         (smoke ? "quillmere-index-bench-smoke.db" : "quillmere-index-bench.db");
}

// The documents come by pointer because registration stores copies of its arguments, and the whole
// set should not be copied for each benchmark.
void BM_WriteBatches(benchmark::State& state, const std::vector<service::IndexDoc>* docs, bool smoke) {
  service::SqliteIndexStore store(bench_db(smoke), true);
  bench_support::Beside beside;
  std::vector<std::uint8_t> scratch;
  std::uint64_t written = 0;
  for (auto _ : state) {
    // Creating the writer is kept out of the timing, which is to cover writing documents only.
    state.PauseTiming();
    auto writer = store.create_writer();
    if (!writer) {
      state.SkipWithError(writer.error().c_str());
      break;
    }
    state.ResumeTiming();
    // A separate clock of this thread's CPU time feeds the comparison with the baseline; the
    // benchmark's own timer runs alongside it.
    const auto start = bench_support::ThreadCpuClock::now();
    std::size_t bytes = 0;
    for (std::size_t first = 0; first < docs->size(); first += kBatch) {
      // The last batch may be short: with 450 documents, the third starts at 400 and takes
      // min(200, 50) = 50.
      const std::span<const service::IndexDoc> batch(docs->data() + first, std::min(kBatch, docs->size() - first));
      if (auto done = (*writer)->write_batch(batch); !done) {
        state.SkipWithError(done.error().c_str());
        return;
      }
      for (const service::IndexDoc& doc : batch) bytes += text_bytes(doc);
    }
    beside.measure_elapsed(bytes, bench_support::ThreadCpuClock::now() - start);
    written += docs->size();
    beside.baseline(state, [&] {
      std::size_t copied = 0;
      for (const service::IndexDoc& doc : *docs) {
        for (const std::string* field :
             {&doc.subject, &doc.sender_text, &doc.recipients, &doc.body, &doc.attachments}) {
          copied += bench_support::copy_into(scratch, field->data(), field->size());
        }
      }
      return copied;
    });
  }
  beside.report(state);
  state.counters["docs/s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
  // The writer is local to the loop body, so it is already destroyed when the database is removed.
  store.remove();
}

void BM_Search(benchmark::State& state, const std::vector<service::IndexDoc>* docs, bool smoke,
               service::ParsedQuery query) {
  service::SqliteIndexStore store(bench_db(smoke), true);
  {
    // The inner scope destroys the writer before the searcher is opened. All documents go in as
    // one batch, as writing is not measured here.
    auto writer = store.create_writer();
    if (!writer || !(*writer)->write_batch(*docs)) {
      state.SkipWithError("the index could not be written");
      return;
    }
  }
  auto searcher = store.open_searcher();
  if (!searcher) {
    state.SkipWithError(searcher.error().c_str());
    return;
  }
  bench_support::Beside beside;
  for (auto _ : state) {
    beside.measure([&] {
      auto page = (*searcher)->search(query, 0, 50);
      // A search counts as one unit of work and a failed one as none, which matches the "searches"
      // unit given to the report.
      return page ? std::uint64_t{1} : std::uint64_t{0};
    });
    beside.baseline(state, [&] {
      auto page = (*searcher)->search(service::ParsedQuery{}, 0, 50);
      return page ? std::uint64_t{1} : std::uint64_t{0};
    });
  }
  beside.report(state, "searches", 1.0);
  // The searcher has to let go of the database before its files are removed.
  searcher->reset();
  store.remove();
}

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  const bool smoke = line.smoke;
  // The benchmarks keep the address of this vector, so it is static and outlives their runs. The
  // smoke size makes exactly two full batches.
  static const std::vector<service::IndexDoc> docs = make_documents(smoke ? 2 * kBatch : 10'000);
  auto* write = benchmark::RegisterBenchmark("WriteBatches/10k", BM_WriteBatches, &docs, smoke);
  // Rates are taken from wall time, so time spent waiting for the disk counts too.
  write->Unit(benchmark::kMillisecond)->UseRealTime();
  // With 300 body words drawn from 30, "invoice" occurs about 10 times per document, so nearly
  // every document matches and the search has to handle a very large result.
  auto* word =
      benchmark::RegisterBenchmark("Search/word", BM_Search, &docs, smoke, service::ParsedQuery{.text = {"invoice"}});
  // Folder 7 holds one document in 20, so 500 of the 10,000, before the date narrows them further.
  auto* filtered = benchmark::RegisterBenchmark(
      "Search/word+after+folder", BM_Search, &docs, smoke,
      service::ParsedQuery{.text = {"report"}, .folder = {"folder 7"}, .after = "2022-01-20"});
  if (smoke) {
    write->Iterations(1);
    word->Iterations(1);
    filtered->Iterations(1);
  }
  return bench_support::run_benchmarks(std::move(line));
}
