// item_reader.cpp - item reads through a reader's own view of the source's file.
#include "archive/source/item_reader.hpp"

#include <utility>

#include "archive_source_access.hpp"
#include "model_errors.hpp"
#include "pff/pst_file.hpp"

namespace archive {

ItemReader::ItemReader(const ArchiveSource& source, pff::PstFile file)
    : source_(&source), file_(std::make_unique<pff::PstFile>(std::move(file))) {}
ItemReader::ItemReader(ItemReader&&) noexcept = default;
ItemReader& ItemReader::operator=(ItemReader&&) noexcept = default;
ItemReader::~ItemReader() = default;

ReadResult<ItemReader> ItemReader::open(ArchiveSource& source) {
  auto file = source_file(source).another_reader();
  if (!file) return std::unexpected(model_error(std::move(file.error())));
  return ItemReader(source, std::move(*file));
}

ReadResult<MessageRecord> ItemReader::read_item(std::uint32_t nid) { return source_->read_item_from(*file_, nid); }

std::expected<void, std::string> ItemReader::stream_attachment(const AttachmentData& data, const AttachmentSink& sink) {
  return ArchiveSource::stream_attachment_from(*file_, data, sink);
}

ReaderProblems ItemReader::take_problems() {
  const pff::ProblemLog found = std::exchange(file_->problems(), {});
  ReaderProblems problems;
  problems.total = found.total();
  problems.texts = found.texts();
  // Past its limit the log adds a line of its own, which is no problem found.
  if (problems.texts.size() > pff::ProblemLog::kMaxKept) problems.texts.resize(pff::ProblemLog::kMaxKept);
  return problems;
}

}  // namespace archive
