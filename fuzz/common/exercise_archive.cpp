// exercise_archive.cpp - the walk over one archive that the archive fuzz targets share.
#include "exercise_archive.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <variant>

#include "archive/export/eml/source_streamer.hpp"
#include "archive/export/eml/write_eml.hpp"
#include "archive/io/discarding_sink.hpp"
#include "archive/source/archive_source.hpp"
#include "archive/source/summary_properties.hpp"
#include "memory_file.hpp"

namespace quillmere_fuzz {
namespace {

/// Streams the bytes of every attachment of `record` and of the messages attached to it.
/// The record tree is bounded in depth by the reader, so the recursion is too.
std::uint64_t stream_attachments(archive::ArchiveSource& source, const archive::MessageRecord& record) {
  std::uint64_t total = 0;
  const archive::AttachmentSink count =
      [&total](std::span<const std::uint8_t> chunk) -> std::expected<void, std::string> {
    total += chunk.size();
    return {};
  };
  for (const archive::Attachment& attachment : record.attachments) {
    if (const auto* file = std::get_if<archive::content::File>(&attachment.content)) {
      (void)source.stream_attachment(file->data, count);
    } else if (const auto* object = std::get_if<archive::content::OleObject>(&attachment.content)) {
      (void)source.stream_attachment(object->data, count);
    } else if (const auto* embedded = std::get_if<archive::content::EmbeddedMessage>(&attachment.content)) {
      total += stream_attachments(source, *embedded->message);
    }
  }
  return total;
}

/// A few of the ids a listing row reads: each item is also opened for these alone, as a listing
/// opens it, and in full.
constexpr std::array<std::uint16_t, 6> kSummaryIds{
    archive::summary_tag::PR_MESSAGE_CLASS,      archive::summary_tag::PR_SUBJECT,
    archive::summary_tag::PR_CLIENT_SUBMIT_TIME, archive::summary_tag::PR_SENDER_NAME,
    archive::summary_tag::PR_MESSAGE_FLAGS,      archive::summary_tag::PR_MESSAGE_SIZE};

/// QUILLMERE_FUZZ_TRACE=1 prints what each archive yielded, to check that seeds reach deep.
bool tracing() {
  static const bool on = [] {
    const char* value = std::getenv("QUILLMERE_FUZZ_TRACE");
    return value != nullptr && *value == '1';
  }();
  return on;
}

}  // namespace

void exercise_archive(const std::filesystem::path& path) {
  auto opened = archive::ArchiveSource::open(path);
  if (!opened) return;
  archive::ArchiveSource& source = *opened;

  (void)source.info();
  (void)source.ipm_subtree_root();
  for (const auto& [nid, folder] : source.folders()) {
    if (auto table = source.open_contents_table(nid); table && *table) (void)(*table)->row_count();
  }
  archive::SourceStreamer streamer(source);
  std::uint64_t items = 0;
  std::uint64_t attachment_bytes = 0;
  std::uint64_t eml_bytes = 0;
  for (const std::uint32_t nid : source.item_ids()) {
    if (auto summary = source.open_item_properties(nid, kSummaryIds)) (void)summary->text(kSummaryIds[1]);
    (void)source.open_item_properties(nid);
    auto record = source.read_item(nid);
    if (!record) continue;
    ++items;
    attachment_bytes += stream_attachments(source, *record);
    archive::DiscardingSink sink;
    const archive::EmlWriteResult written = archive::write_eml(*record, streamer, nid, sink);
    if (written.outcome) eml_bytes += written.outcome->bytes;
  }
  if (tracing()) {
    std::fprintf(stderr, "archive: %zu folders, %llu of %zu items read, %llu attachment bytes, %llu EML bytes\n",
                 source.folders().size(), static_cast<unsigned long long>(items), source.item_ids().size(),
                 static_cast<unsigned long long>(attachment_bytes), static_cast<unsigned long long>(eml_bytes));
  }
}

void exercise_archive_bytes(std::span<const std::uint8_t> bytes) {
  static std::optional<MemoryFile> file;
  if (!file) {
    auto created = MemoryFile::create();
    if (!created) {
      std::fprintf(stderr, "fuzz: %s\n", created.error().c_str());
      std::abort();
    }
    file.emplace(std::move(*created));
  }
  if (!file->assign(bytes)) {
    std::fprintf(stderr, "fuzz: could not fill the memory file\n");
    std::abort();
  }
  exercise_archive(file->path());
}

}  // namespace quillmere_fuzz
