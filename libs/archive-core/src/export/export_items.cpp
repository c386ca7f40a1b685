// export_items.cpp - the EML and mbox bulk export: one item after another through the EML
// writer into its own file or into its folder's mbox file, with a manifest row and a ledger
// outcome each.
#include "archive/export/export_items.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "archive/export/csv_field.hpp"
#include "archive/export/eml/source_streamer.hpp"
#include "archive/export/eml/write_eml.hpp"
#include "archive/export/file_names.hpp"
#include "archive/export/mbox_separator.hpp"
#include "archive/export/partial_file.hpp"
#include "archive/io/discarding_sink.hpp"
#include "archive/mime/item_time.hpp"
#include "export/export_run.hpp"
#include "export/mbox_files.hpp"
#include "io/output_descriptor.hpp"

namespace archive {

namespace {

constexpr std::string_view kManifestHeader =
    "source_archive,folder,message_id,date,from,to,subject,output_path,status,sha256\n";
constexpr std::size_t kEmlNameCharacters = 80;
constexpr std::string_view kNoSubject = "(no subject)";
constexpr std::string_view kRootMailbox = "(root)";

/// Where one item's message went, or why it did not.
struct Written {
  std::string output;  // the output path text
  std::string sha256;  // of the message as the EML writer produced it
};
struct ItemOutput {
  EmlReport report;
  std::expected<Written, std::string> result;
};

std::optional<std::int64_t> item_time(const MessageRecord& item) {
  if (item.submit_time) return static_cast<std::int64_t>(*item.submit_time);
  if (item.delivery_time) return static_cast<std::int64_t>(*item.delivery_time);
  return std::nullopt;
}

std::string address_or_name(const Address& address) {
  if (address.address) return *address.address;
  if (address.name) return *address.name;
  return {};
}

std::string recipients_to(const MessageRecord& item) {
  std::string joined;
  bool first = true;
  for (const Recipient& recipient : item.recipients) {
    if (recipient.recipient_type.kind != RecipientType::Kind::To) continue;
    if (!first) joined += "; ";
    first = false;
    joined += address_or_name(recipient.mailbox);
  }
  return joined;
}

/// The report of an item whose output could not even be opened, gathered all the same.
EmlReport report_only(const MessageRecord& item, AttachmentStreamer& streamer, std::uint64_t seed) {
  DiscardingSink discard;
  return write_eml(item, streamer, seed, discard).report;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

class ItemsExport {
 public:
  ItemsExport(ArchiveSource& source, ExportRun& run, bool mbox)
      : source_(&source), streamer_(source), run_(&run), mbox_(mbox), mbox_files_(run) {}

  void process(std::size_t position, std::uint32_t nid);
  [[nodiscard]] std::expected<void, std::string> close_mbox_files() { return mbox_files_.close_all(); }

 private:
  ItemOutput write_eml_file(const MessageRecord& item, std::size_t position, std::uint64_t seed);
  ItemOutput append_to_mbox(const MessageRecord& item, std::uint64_t seed);
  void record_report(std::uint32_t nid, EmlReport report);

  ArchiveSource* source_;
  SourceStreamer streamer_;
  ExportRun* run_;
  bool mbox_;
  MboxFiles mbox_files_;
  std::unordered_map<std::string, std::uint32_t> eml_name_uses_;
};

void ItemsExport::process(std::size_t position, std::uint32_t nid) {
  ExportLedger& ledger = run_->ledger();
  const std::string& source_field = run_->source_field();

  auto item = source_->read_item(nid);
  if (!item) {
    static_cast<void>(ledger.record_item(nid, {ItemOutcome::Failed{"could not read item: " + item.error().text}}));
    run_->write_row(
        fmt::format("{},{},,,,,,,failed,\n", source_field, csv_field(joined_folder(source_->item_folder_path(nid)))));
    return;
  }

  const std::uint64_t seed = (std::uint64_t{nid} << 20) | position;
  ItemOutput output = mbox_ ? append_to_mbox(*item, seed) : write_eml_file(*item, position, seed);
  record_report(nid, std::move(output.report));
  if (mbox_ && !item_time(*item)) {
    ledger.notice(NoticeKind::Warning,
                  Notice{nid, "MBOX_SEPARATOR_DATE", "item has no time; mbox separator line uses the Unix epoch"});
  }

  const std::string folder_field = csv_field(joined_folder(item->folder_path));
  if (output.result) {
    const auto time = item_time(*item);
    run_->write_row(fmt::format("{},{},{},{},{},{},{},{},exported,{}\n", source_field, folder_field,
                                quoted(item->internet_message_id), csv_field(time ? format_iso_utc(*time) : ""),
                                csv_field(item->sender ? address_or_name(*item->sender) : ""),
                                csv_field(recipients_to(*item)), quoted(item->subject),
                                csv_field(output.result->output), output.result->sha256));
    static_cast<void>(ledger.record_item(
        nid, {ItemOutcome::Exported{std::move(output.result->output), std::move(output.result->sha256)}}));
  } else {
    run_->write_row(fmt::format("{},{},,,,,{},,failed,\n", source_field, folder_field, quoted(item->subject)));
    static_cast<void>(
        ledger.record_item(nid, {ItemOutcome::Failed{"could not write output: " + output.result.error()}}));
  }
}

ItemOutput ItemsExport::write_eml_file(const MessageRecord& item, std::size_t position, std::uint64_t seed) {
  const std::filesystem::path folder = folder_output_dir(run_->destination(), item.folder_path);
  const std::string subject = sanitize_file_name(item.subject ? std::string_view(*item.subject) : kNoSubject);
  const std::string base = fmt::format("{:06}-{}", position + 1, first_characters(subject, kEmlNameCharacters));
  const std::uint32_t uses = ++eml_name_uses_[(folder / path_from_utf8(base)).native()];
  const std::string name = uses == 1 ? base + ".eml" : fmt::format("{}-{}.eml", base, uses);
  const std::filesystem::path file = folder / path_from_utf8(name);

  if (auto made = run_->make_folder(folder); !made) {
    return {report_only(item, streamer_, seed), std::unexpected(std::move(made.error()))};
  }

  const std::filesystem::path partial = partial_path_for(file);
  auto sink = BufferedFileSink::create(partial, {.keep_away_from = run_->archive_identity()});
  if (!sink) return {report_only(item, streamer_, seed), std::unexpected(std::move(sink.error().message))};

  EmlWriteResult written = write_eml(item, streamer_, seed, **sink);
  std::expected<void, std::string> landed;
  if (!written.outcome) {
    landed = std::unexpected(written.outcome.error().message);
  } else if (auto closed = run_->sync_and_close(**sink); !closed) {
    landed = std::unexpected(std::move(closed.error().message));
  } else {
    landed = rename_into_place(partial, file, run_->archive_identity());
  }
  if (!landed) {
    static_cast<void>((*sink)->close());
    remove_quietly(partial);
    return {std::move(written.report), std::unexpected(std::move(landed.error()))};
  }
  return {std::move(written.report), Written{run_->output_path_text(file), std::move(written.outcome->sha256)}};
}

ItemOutput ItemsExport::append_to_mbox(const MessageRecord& item, std::uint64_t seed) {
  std::vector<std::string> names = item.folder_path;
  if (names.empty()) names.emplace_back(kRootMailbox);
  const std::string mailbox = std::move(names.back());
  names.pop_back();
  const std::filesystem::path folder = folder_output_dir(run_->destination(), names);
  const std::filesystem::path file = folder / path_from_utf8(sanitize_file_name(mailbox) + ".mbox");

  auto writer = mbox_files_.writer_for(folder, file);
  if (!writer) return {report_only(item, streamer_, seed), std::unexpected(std::move(writer.error()))};

  std::optional<std::string_view> sender;
  if (item.sender && item.sender->address) sender = *item.sender->address;
  auto lines = write_mbox_separator(**writer, sender, item_time(item));
  if (!lines) return {report_only(item, streamer_, seed), std::unexpected(std::move(lines.error().message))};

  EmlWriteResult written = write_eml(item, streamer_, seed, *lines);
  if (!written.outcome) return {std::move(written.report), std::unexpected(written.outcome.error().message)};
  if (auto finished = std::move(*lines).finish(); !finished) {
    return {std::move(written.report), std::unexpected(std::move(finished.error().message))};
  }
  return {std::move(written.report), Written{run_->output_path_text(file), std::move(written.outcome->sha256)}};
}

void ItemsExport::record_report(std::uint32_t nid, EmlReport report) {
  ExportLedger& ledger = run_->ledger();
  for (AttachmentRecord& record : report.attachments) ledger.record_attachment(std::move(record));
  for (EmlNotice& notice : report.notices) {
    ledger.notice(NoticeKind::Warning, Notice{nid, std::string(to_string(notice.code)), std::move(notice.detail)});
  }
  if (!report.notes.empty()) ledger.add_conversion();
  ledger.count_body_origin(report.body_origin);
}

}  // namespace

std::expected<ExportReport, std::string> export_items(ArchiveSource& source, const std::filesystem::path& destination,
                                                      bool mbox, const ExportOptions& options) {
  auto run = ExportRun::open(source, destination, mbox ? "mbox" : "eml", kManifestHeader, options);
  if (!run) return std::unexpected(std::move(run.error()));

  ItemsExport items(source, *run, mbox);
  for (std::size_t position = 0; position < run->items().size(); ++position) {
    if (run->cancel_requested()) break;
    items.process(position, run->items()[position]);
    run->progress(position + 1);
  }

  if (auto closed = run->close_manifest(); !closed) return std::unexpected(std::move(closed.error()));
  if (auto closed = items.close_mbox_files(); !closed) return std::unexpected(std::move(closed.error()));
  return std::move(*run).finish();
}

}  // namespace archive
