// mime_bench.cpp - streaming a large attachment through the MIME part writer: base64 + SHA-256.
//
// A 100 MiB attachment is delivered in 8 KiB chunks (the size of the archive's data blocks)
// and written as a base64 leaf, hashed on the way, as the EML writer does it. Two figures:
// the part writer alone over a discarding sink, and the same under the message's own hashing
// writer, which also hashes the base64 output. Throughput is counted in attachment bytes, as
// the counter "MB" per second (10^6 bytes).
//
//   mime_bench            the real figures (build in Release)
//   mime_bench --smoke    a tiny input, each benchmark once; what CI runs
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "archive/hash/hashing_writer.hpp"
#include "archive/io/discarding_sink.hpp"
#include "archive/mime/mime_writer.hpp"

#include "bench_support.hpp"

namespace {

constexpr std::size_t kFullSize = std::size_t{100} << 20;
constexpr std::size_t kSmokeSize = std::size_t{64} << 10;
constexpr std::size_t kChunkSize = 8192;

std::vector<std::uint8_t> attachment_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 0x9E3779B9u;
  for (std::uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state);
  }
  return bytes;
}

// Hands out a buffer in memory in block-sized chunks, as the archive hands out data blocks.
class MemoryStreamer final : public archive::AttachmentStreamer {
 public:
  explicit MemoryStreamer(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::expected<void, std::string> stream_attachment(const archive::AttachmentDataRef&,
                                                     const archive::ChunkSink& sink) override {
    for (std::size_t pos = 0; pos < bytes_.size(); pos += kChunkSize) {
      if (auto taken = sink(bytes_.subspan(pos, std::min(kChunkSize, bytes_.size() - pos))); !taken) return taken;
    }
    return {};
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

archive::MimePart streamed_leaf(std::size_t size) {
  return {archive::part_body::Leaf{0, "Content-Type: application/octet-stream\r\nContent-Disposition: attachment\r\n",
                                   archive::leaf_content::Stream{{archive::AttachmentDataKind::FileData, 0x100, size}},
                                   archive::TransferEncoding::Base64}};
}

/// The baseline: SHA-256 of the attachment through libcrypto, fed the same chunks.
std::size_t sha256_alone(std::span<const std::uint8_t> bytes) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) return 0;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  bool ok = EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
  for (std::size_t pos = 0; ok && pos < bytes.size(); pos += kChunkSize) {
    ok = EVP_DigestUpdate(context, bytes.data() + pos, std::min(kChunkSize, bytes.size() - pos)) == 1;
  }
  ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1;
  EVP_MD_CTX_free(context);
  benchmark::DoNotOptimize(digest);
  return ok ? bytes.size() : 0;
}

void run(benchmark::State& state, std::size_t size, bool hash_output) {
  const std::vector<std::uint8_t> bytes = attachment_bytes(size);
  const archive::MimePart part = streamed_leaf(size);
  bench_support::Beside beside;
  for (auto _ : state) {
    const auto start = bench_support::ThreadCpuClock::now();
    MemoryStreamer source(bytes);
    archive::DiscardingSink discard;
    archive::MimeWriteContext context{.seed = 0x2A};
    std::expected<void, archive::WriteError> done;
    if (hash_output) {
      archive::HashingWriter output(discard);
      done = archive::write_mime_part(context, part, output, source);
      auto finished = std::move(output).finish();
      benchmark::DoNotOptimize(finished);
    } else {
      done = archive::write_mime_part(context, part, discard, source);
    }
    if (!done || context.outcomes.size() != 1 ||
        !std::holds_alternative<archive::part_outcome::Written>(context.outcomes[0].result)) {
      state.SkipWithError("the attachment was not written whole");
      break;
    }
    benchmark::DoNotOptimize(context.outcomes);
    beside.measure_elapsed(size, bench_support::ThreadCpuClock::now() - start);
    beside.baseline(state, [&] { return sha256_alone(bytes); });
  }
  const auto processed = static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size);
  state.SetBytesProcessed(processed);
  state.counters["MB"] = benchmark::Counter(static_cast<double>(processed) / 1e6, benchmark::Counter::kIsRate);
  beside.report(state);
}

}  // namespace

int main(int argc, char** argv) {
  auto line = bench_support::take_smoke_flag(argc, argv);
  const bool smoke = line.smoke;

  const std::size_t size = smoke ? kSmokeSize : kFullSize;
  const std::string size_label = smoke ? "64KiB" : "100MiB";
  auto* part_only = benchmark::RegisterBenchmark(("StreamedAttachment/base64+sha256/" + size_label).c_str(),
                                                 [size](benchmark::State& state) { run(state, size, false); });
  auto* hashed = benchmark::RegisterBenchmark(("StreamedAttachment/base64+sha256+output_sha256/" + size_label).c_str(),
                                              [size](benchmark::State& state) { run(state, size, true); });
  for (auto* benchmark_case : {part_only, hashed}) {
    benchmark_case->Unit(benchmark::kMillisecond)->UseRealTime();
    if (smoke) benchmark_case->Iterations(1);
  }

  return bench_support::run_benchmarks(std::move(line));
}
