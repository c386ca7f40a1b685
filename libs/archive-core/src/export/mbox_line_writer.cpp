// mbox_line_writer.cpp - line splitting, carriage-return removal and mboxrd "From " quoting.
#include "archive/export/mbox_line_writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace archive {

namespace {

constexpr std::size_t kInitialLineCapacity = 256;
/// The lines of one write go to the file writer together, in pieces of about this size: one
/// call per piece instead of up to three per line.
constexpr std::size_t kStagedPiece = std::size_t{16} << 10;
constexpr std::size_t kInitialStageCapacity = 4096;
constexpr std::array<std::uint8_t, 5> kSeparatorStart = {'F', 'r', 'o', 'm', ' '};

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
  // A writer lives for one message: room for the lines of most writes at once, rather than
  // growing a byte at a time through its first writes.
  staged_.reserve(kInitialStageCapacity);
}

std::expected<void, WriteError> MboxLineWriter::stage_line(std::span<const std::uint8_t> line) {
  if (!line.empty() && line.back() == '\r') line = line.first(line.size() - 1);
  const bool quoted = needs_quoting(line);
  if (line.size() >= kStagedPiece) {
    // A long line is not copied: it follows what is staged, in three pieces of its own.
    static constexpr std::array<std::uint8_t, 1> kQuote = {'>'};
    static constexpr std::array<std::uint8_t, 1> kLineFeed = {'\n'};
    if (auto passed = pass_staged(); !passed) return passed;
    if (quoted) {
      if (auto written = file_writer_->write_all(kQuote); !written) return written;
    }
    if (auto written = file_writer_->write_all(line); !written) return written;
    return file_writer_->write_all(kLineFeed);
  }
  if (quoted) staged_.push_back('>');
  staged_.insert(staged_.end(), line.begin(), line.end());
  staged_.push_back('\n');
  if (staged_.size() >= kStagedPiece) return pass_staged();
  return {};
}

std::expected<void, WriteError> MboxLineWriter::pass_staged() {
  auto written = file_writer_->write_all(staged_);
  staged_.clear();
  return written;
}

std::expected<std::size_t, WriteError> MboxLineWriter::write(std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> rest = bytes;
  for (const void* line_feed = next_line_feed(rest); line_feed != nullptr; line_feed = next_line_feed(rest)) {
    const auto line_length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(line_feed) - rest.data());
    std::expected<void, WriteError> staged;
    if (line_.empty()) {
      staged = stage_line(rest.first(line_length));  // a whole line in this call: copied once
    } else {
      line_.insert(line_.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(line_length));
      staged = stage_line(line_);
      line_.clear();
    }
    if (!staged) return std::unexpected(staged.error());
    rest = rest.subspan(line_length + 1);
  }
  line_.insert(line_.end(), rest.begin(), rest.end());
  // Every completed line reaches the file writer before the call returns, as if emitted one by one.
  if (!staged_.empty()) {
    if (auto passed = pass_staged(); !passed) return std::unexpected(passed.error());
  }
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
    auto staged = stage_line(line_);
    line_.clear();
    if (!staged) return staged;
  }
  staged_.push_back('\n');
  return pass_staged();
}

}  // namespace archive
