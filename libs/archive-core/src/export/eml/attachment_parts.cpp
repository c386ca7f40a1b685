// attachment_parts.cpp - one part and one record per attachment, by what the attachment holds.
#include "export/eml/attachment_parts.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "archive/export/eml/build_eml_tree.hpp"
#include "archive/mime/content_id.hpp"
#include "archive/mime/header_folding.hpp"
#include "export/eml/attachment_headers.hpp"
#include "export/eml/message_data_part.hpp"
#include "pff/overloaded.hpp"

namespace archive::eml_detail {
namespace {

constexpr std::string_view kNoFileName = "source attachment has no file name";

// One attachment's turn: its record, and where its part goes.
class AttachmentBuilder {
 public:
  AttachmentBuilder(const HoldingMessage& holder, EmlReport& report, AttachmentStreamer& streamer,
                    AttachmentParts& parts)
      : holder_(holder), report_(report), streamer_(streamer), parts_(parts) {}

  void add(const Attachment& attachment) {
    AttachmentRecord record;
    record.item = holder_.item.nid;
    record.path.assign(holder_.attachment_path.begin(), holder_.attachment_path.end());
    record.path.push_back(attachment.index);
    record.name = attachment.display_name();
    if (record.name && record.name->empty()) record.name.reset();  // an empty name is no name
    record.method = attachment.method.kind == AttachMethod::Kind::Absent ? -1 : attachment.method.value;
    record.content_id = attachment.content_id;
    record.inline_referenced = is_referenced(attachment.content_id);

    std::visit(pff::overloaded{
                   [&](const content::File& file) { add_data(attachment, file.data, file.size, false, record); },
                   [&](const content::OleObject& ole) { add_data(attachment, ole.data, ole.size, true, record); },
                   [&](const content::EmbeddedMessage& embedded) { add_message(*embedded.message, record); },
                   [&](const content::Reference& link) {
                     record.outcome = AttachmentOutcome::Unsupported;
                     record.detail =
                         fmt::format("link to a file outside the archive ({}); the archive holds no content",
                                     link.path.value_or("no path recorded"));
                   },
                   [&](const content::Missing& missing) {
                     const bool method_zero =
                         attachment.method.kind != AttachMethod::Kind::Absent && attachment.method.value == 0;
                     record.outcome = method_zero ? AttachmentOutcome::Unsupported : AttachmentOutcome::Failed;
                     record.detail = missing.reason;
                   },
                   [&](const content::Unreadable& unreadable) {
                     record.outcome = AttachmentOutcome::Failed;
                     record.detail = unreadable.reason;
                   },
               },
               attachment.content);
    report_.attachments.push_back(std::move(record));
  }

 private:
  bool is_referenced(const std::optional<std::string>& content_id) const {
    if (!content_id) return false;
    const std::string normalised = normalize_content_id(*content_id);
    return std::find(holder_.cid_references.begin(), holder_.cid_references.end(), normalised) !=
           holder_.cid_references.end();
  }

  void place(MimePart part, bool may_be_inline, const AttachmentRecord& record) {
    if (may_be_inline && record.inline_referenced && holder_.has_html_body) {
      parts_.inline_parts.push_back(std::move(part));
    } else {
      parts_.attached_parts.push_back(std::move(part));
    }
  }

  void add_data(const Attachment& attachment, const AttachmentData& data, std::uint64_t declared_size, bool is_ole,
                AttachmentRecord& record) {
    const std::string type = attachment_content_type(attachment, is_ole, record.name, report_);
    std::string headers =
        attachment_part_headers(attachment, type, record.name, record.inline_referenced && !is_ole, report_);
    if (!is_ole && (type.starts_with("message/") || type.starts_with("multipart/"))) {
      MessageDataPart built = build_message_data_part(
          MessageData{data, declared_size, type, record.name, std::move(headers)}, record, report_, streamer_);
      if (built.part) place(std::move(*built.part), built.may_be_inline, record);
      return;
    }

    record.bytes = declared_size;
    const std::uint64_t record_index = report_.attachments.size();
    MimePart part = base64_leaf(record_index, std::move(headers), data,
                                is_ole ? AttachmentDataKind::OleObject : AttachmentDataKind::FileData, declared_size);
    if (is_ole) {
      record.outcome = AttachmentOutcome::PreservedRaw;
      record.detail =
          "OLE object kept as its raw storage bytes (application/octet-stream); not semantically reconstructed";
      parts_.attached_parts.push_back(std::move(part));
      return;
    }
    record.outcome = AttachmentOutcome::Exact;
    if (!record.name) record.detail = std::string(kNoFileName);
    place(std::move(part), true, record);
  }

  void add_message(const MessageRecord& message, AttachmentRecord& record) {
    // The item model bounds nesting already; a deeper record is refused rather than recursed.
    if (record.path.size() > kMaxAttachedMessageDepth) {
      record.outcome = AttachmentOutcome::Failed;
      record.detail =
          fmt::format("attached message nested more than {} levels deep was not written", kMaxAttachedMessageDepth);
      return;
    }
    auto nested = std::make_unique<MimeMessage>(build_eml_tree(message, report_, record.path, streamer_));
    std::string headers =
        header_with_params("Content-Type", "message/rfc822", name_parameters("name", record.name)) +
        header_with_params("Content-Disposition", "attachment", name_parameters("filename", record.name));
    parts_.attached_parts.push_back(MimePart{part_body::Embedded{
        .record_index = report_.attachments.size(), .headers = std::move(headers), .message = std::move(nested)}});
    record.outcome = AttachmentOutcome::Converted;
    record.detail = "embedded message reconstructed as message/rfc822";
  }

  const HoldingMessage& holder_;
  EmlReport& report_;
  AttachmentStreamer& streamer_;
  AttachmentParts& parts_;
};

}  // namespace

AttachmentParts build_attachment_parts(const HoldingMessage& holder, EmlReport& report, AttachmentStreamer& streamer) {
  AttachmentParts parts;
  AttachmentBuilder builder(holder, report, streamer, parts);
  for (const Attachment& attachment : holder.item.attachments) builder.add(attachment);
  return parts;
}

}  // namespace archive::eml_detail
