// mbox_line_writer.cpp - line splitting, carriage-return removal and mboxrd "From " quoting.
#include "archive/export/mbox_line_writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace archive {

namespace {

constexpr std::size_t kInitialLineCapacity = 256;
constexpr std::array<std::uint8_t, 5> kSeparatorStart = {'F', 'r', 'o', 'm', ' '};
constexpr std::array<std::uint8_t, 1> kQuote = {'>'};
constexpr std::array<std::uint8_t, 1> kLineFeed = {'\n'};

// mboxrd: a line is quoted when, after its run of ">" (possibly empty), it starts with
// "From " exactly; a reader then strips one ">" from every such line.
bool needs_quoting(std::span<const std::uint8_t> line) {
  const auto after_quotes = std::find_if(line.begin(), line.end(), [](std::uint8_t b) { return b != '>'; });
  const auto rest = static_cast<std::size_t>(line.end() - after_quotes);
  return rest >= kSeparatorStart.size() && std::equal(kSeparatorStart.begin(), kSeparatorStart.end(), after_quotes);
}

/// The next line feed in `bytes`, or null.
const void* next_line_feed(std::span<const std::uint8_t> bytes) {
  return bytes.empty() ? nullptr : std::memchr(bytes.data(), '\n', bytes.size());
}

}  // namespace

MboxLineWriter::MboxLineWriter(ByteSink& file_writer) : file_writer_(&file_writer) {
  line_.reserve(kInitialLineCapacity);
}

std::expected<std::size_t, WriteError> MboxLineWriter::write(std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> rest = bytes;
  for (const void* line_feed = next_line_feed(rest); line_feed != nullptr; line_feed = next_line_feed(rest)) {
    const auto line_length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(line_feed) - rest.data());
    std::expected<void, WriteError> emitted;
    if (line_.empty()) {
      emitted = emit_line(rest.first(line_length));  // a whole line in this call: no copy
    } else {
      line_.insert(line_.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(line_length));
      emitted = emit_line(line_);
      line_.clear();
    }
    if (!emitted) return std::unexpected(emitted.error());
    rest = rest.subspan(line_length + 1);
  }
  line_.insert(line_.end(), rest.begin(), rest.end());
  return bytes.size();
}

std::expected<void, WriteError> MboxLineWriter::write_all(std::span<const std::uint8_t> bytes) {
  auto taken = write(bytes);
  if (!taken) return std::unexpected(taken.error());
  return {};
}

std::expected<void, WriteError> MboxLineWriter::flush() { return file_writer_->flush(); }

std::expected<void, WriteError> MboxLineWriter::finish() && {
  if (!line_.empty()) {
    auto emitted = emit_line(line_);
    line_.clear();
    if (!emitted) return emitted;
  }
  return file_writer_->write_all(kLineFeed);
}

std::expected<void, WriteError> MboxLineWriter::emit_line(std::span<const std::uint8_t> line) {
  if (!line.empty() && line.back() == '\r') line = line.first(line.size() - 1);
  if (needs_quoting(line)) {
    if (auto quoted = file_writer_->write_all(kQuote); !quoted) return quoted;
  }
  if (auto written = file_writer_->write_all(line); !written) return written;
  return file_writer_->write_all(kLineFeed);
}

}  // namespace archive
