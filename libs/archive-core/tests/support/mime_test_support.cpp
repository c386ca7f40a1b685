// mime_test_support.cpp - the shared fakes, and the MIME check by Python's email package.
#include "mime_test_support.hpp"

#include <fstream>

#include <fmt/format.h>

#include "python_checker.hpp"
#include "scratch_folder.hpp"

namespace archive::testing {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::span<const std::uint8_t> byte_view(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string text_of(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

std::string hex_of(std::span<const std::uint8_t> bytes) {
  std::string hex;
  for (const std::uint8_t byte : bytes) hex += fmt::format("{:02x}", byte);
  return hex;
}

std::vector<std::uint8_t> noise(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = seed;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

std::expected<void, std::string> FakeStreamer::stream_attachment(const AttachmentDataRef& data, const ChunkSink& sink) {
  ++calls;
  requested.push_back(data);
  const std::size_t limit = fail_after ? std::min(*fail_after, bytes_.size()) : bytes_.size();
  for (std::size_t pos = 0; pos < limit; pos += chunk_size_) {
    const auto chunk = std::span(bytes_).subspan(pos, std::min(chunk_size_, limit - pos));
    if (auto taken = sink(chunk); !taken && !ignore_sink_errors) return taken;
  }
  if (fail_after) return std::unexpected(fail_text);
  return {};
}

std::expected<std::size_t, WriteError> ScriptedSink::write(std::span<const std::uint8_t> bytes) {
  ++writes;
  if (interrupt_every != 0 && writes % interrupt_every == 0) {
    return std::unexpected(WriteError{WriteErrorKind::Interrupted, "interrupted"});
  }
  if (accept_nothing) return std::size_t{0};
  std::size_t taken = std::min(per_call, bytes.size());
  if (fail_at_byte && received.size() + taken > *fail_at_byte) {
    return std::unexpected(WriteError{WriteErrorKind::Other, "disk full"});
  }
  received.insert(received.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
  if (claim_too_much) return bytes.size() + 1;
  return taken;
}

std::expected<void, WriteError> ScriptedSink::flush() {
  if (fail_flush) return std::unexpected(WriteError{WriteErrorKind::Other, "flush failed"});
  return {};
}

nlohmann::json check_with_python(std::span<const std::uint8_t> message) {
  const ScratchFolder scratch;
  const auto path = scratch.path() / "message.eml";
  {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(message.data()), static_cast<std::streamsize>(message.size()));
  }
  const CheckerRun run = run_checker("check_mime.py", {path.string()});
  auto report = nlohmann::json::parse(run.output, nullptr, false);
  if (report.is_discarded()) return {{"error", "checker output is not JSON: " + run.output.substr(0, 500)}};
  return report;
}

}  // namespace archive::testing
