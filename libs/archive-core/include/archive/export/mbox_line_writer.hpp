// mbox_line_writer.hpp - the sink that turns one EML message into the lines of an mbox file.
//
// An mbox message is its separator line, its lines each ended by one line feed, with lines
// that would read as a separator ("From ", after any run of ">") quoted by one more ">" in
// the mboxrd way, and one empty line. `MboxLineWriter` does the middle and the end: the EML
// writer writes the message into it in pieces of any size, and it judges each line only
// once the line is complete, so a "From " split across writes is still quoted.
//
//   auto lines = archive::write_mbox_separator(mbox_file, sender, time);  // mbox_separator.hpp
//   if (!lines) return fail(lines.error());
//   if (auto written = write_eml(item, *lines); written) auto done = std::move(*lines).finish();
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "archive/io/byte_sink.hpp"

namespace archive {

/// archive::MboxLineWriter
///
/// Lives for one message and borrows the mbox file's writer for that time (the writer must
/// outlive it). Dropping it without `finish` discards the bytes of an unfinished line and
/// writes no closing empty line.
class MboxLineWriter final : public ByteSink {
 public:
  /// Normally made by `write_mbox_separator`, right after the separator line.
  explicit MboxLineWriter(ByteSink& file_writer);

  MboxLineWriter(MboxLineWriter&&) noexcept = default;
  MboxLineWriter& operator=(MboxLineWriter&&) noexcept = default;
  MboxLineWriter(const MboxLineWriter&) = delete;
  MboxLineWriter& operator=(const MboxLineWriter&) = delete;
  ~MboxLineWriter() override = default;

  /// Takes all of `bytes` (returns its size): each completed line is emitted to the file
  /// writer without its line feed's carriage return and with mboxrd quoting; the bytes after
  /// the last line feed wait for the next call. The file writer's first error is returned;
  /// bytes it already took stay with it.
  [[nodiscard]] std::expected<std::size_t, WriteError> write(std::span<const std::uint8_t> bytes) override;

  /// The same as one `write` of the whole slice (write never takes less than everything).
  [[nodiscard]] std::expected<void, WriteError> write_all(std::span<const std::uint8_t> bytes) override;
  using ByteSink::write_all;

  /// Flushes the file writer; an unfinished line stays here.
  [[nodiscard]] std::expected<void, WriteError> flush() override;

  /// Ends the message: emits an unfinished last line as a line, then the empty line that
  /// separates this message from the next. Consumes the writer.
  [[nodiscard]] std::expected<void, WriteError> finish() &&;

 private:
  /// Adds a completed line, as it goes into the file, to the lines staged for the file writer,
  /// passing them on once they fill a piece; a long line goes straight after them.
  [[nodiscard]] std::expected<void, WriteError> stage_line(std::span<const std::uint8_t> line);
  /// Hands the staged lines to the file writer and empties the stage, whatever the outcome.
  [[nodiscard]] std::expected<void, WriteError> pass_staged();

  ByteSink* file_writer_;
  std::vector<std::uint8_t> line_;    // the current line, not yet ended; reused for every line
  std::vector<std::uint8_t> staged_;  // completed lines of the current write, not yet passed on
};

}  // namespace archive
