// mime_test_support.hpp - byte helpers, scripted sinks, fake streamers and the independent MIME
// check shared by the tests of the MIME and EML writers and the hashing writer.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/io/byte_sink.hpp"
#include "archive/mime/attachment_streamer.hpp"

namespace archive::testing {

[[nodiscard]] std::vector<std::uint8_t> bytes_of(std::string_view text);
/// The bytes of `text` in place, for as long as `text` lives.
[[nodiscard]] std::span<const std::uint8_t> byte_view(std::string_view text);
[[nodiscard]] std::string text_of(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string hex_of(std::span<const std::uint8_t> bytes);
/// Deterministic pseudo-random bytes (all 256 values occur).
[[nodiscard]] std::vector<std::uint8_t> noise(std::size_t size, std::uint32_t seed = 1);

/// Delivers held bytes for any reference in chunks of `chunk_size`; optionally stops with an
/// error text after `fail_after` bytes, or delivers only `deliver` bytes.
class FakeStreamer final : public AttachmentStreamer {
 public:
  explicit FakeStreamer(std::vector<std::uint8_t> bytes, std::size_t chunk_size = 4096)
      : bytes_(std::move(bytes)), chunk_size_(chunk_size) {}

  std::optional<std::size_t> fail_after;  // bytes delivered before the read error
  std::string fail_text = "block 0x40 could not be read";
  bool ignore_sink_errors = false;           // keeps delivering after the sink refused a chunk
  std::size_t calls = 0;                     // stream_attachment calls
  std::vector<AttachmentDataRef> requested;  // references asked for

  std::expected<void, std::string> stream_attachment(const AttachmentDataRef& data, const ChunkSink& sink) override;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t chunk_size_;
};

/// Takes at most `per_call` bytes per write, optionally failing or interrupting on schedule.
class ScriptedSink final : public ByteSink {
 public:
  using ByteSink::write_all;

  std::size_t per_call = SIZE_MAX;
  std::optional<std::size_t> fail_at_byte;  // fails the write that would pass this many bytes
  std::size_t interrupt_every = 0;          // every n-th write is interrupted (0: never)
  bool accept_nothing = false;
  bool fail_flush = false;
  bool claim_too_much = false;
  std::vector<std::uint8_t> received;
  std::size_t writes = 0;

  std::expected<std::size_t, WriteError> write(std::span<const std::uint8_t> bytes) override;
  std::expected<void, WriteError> flush() override;
  [[nodiscard]] std::string text() const { return text_of(received); }
};

/// Runs check_mime.py on the message and returns its report (or a JSON object with "error").
[[nodiscard]] nlohmann::json check_with_python(std::span<const std::uint8_t> message);

}  // namespace archive::testing
