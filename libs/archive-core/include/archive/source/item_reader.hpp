// item_reader.hpp - a second reader of an open archive's items, for another thread.
//
// An `ArchiveSource` needs exclusive use for every read. An item reader reads the same items
// from the very file the source opened (through the source's own descriptor, by position),
// with a read-ahead window of its own, sharing the source's folder and item tables and its
// block index, which no longer change after the open. So one thread may read through the source and others each through
// a reader of their own at the same time. The problems a reader finds stay with it until they are taken and handed to
// the source, in whatever order the caller wants them recorded.
//
//   auto reader = archive::ItemReader::open(source);  // on the source's thread
//   // on another thread:
//   auto record = reader->read_item(nid);
//   archive::ReaderProblems found = reader->take_problems();
//   // back on the source's thread:
//   source.record_problems(found);
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "archive/source/archive_source.hpp"

namespace archive {

class ItemReader {
 public:
  /// A reader beside `source`, which must outlive it; opening it needs exclusive use of the
  /// source (it builds the block index when no read has yet). Error: the `Io` read error of
  /// that build.
  [[nodiscard]] static ReadResult<ItemReader> open(ArchiveSource& source);

  ItemReader(ItemReader&&) noexcept;
  ItemReader& operator=(ItemReader&&) noexcept;
  ~ItemReader();

  /// As `ArchiveSource::read_item`.
  [[nodiscard]] ReadResult<MessageRecord> read_item(std::uint32_t nid);
  /// As `ArchiveSource::stream_attachment`.
  [[nodiscard]] std::expected<void, std::string> stream_attachment(const AttachmentData& data,
                                                                   const AttachmentSink& sink);
  /// The problems this reader's reads found since it opened or since the last call.
  [[nodiscard]] ReaderProblems take_problems();

 private:
  ItemReader(const ArchiveSource& source, pff::PstFile file);

  const ArchiveSource* source_;
  std::unique_ptr<pff::PstFile> file_;
};

}  // namespace archive
