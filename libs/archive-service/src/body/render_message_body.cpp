// render_message_body.cpp - choosing how each selected body is shown, and what it notes.
#include "service/body/render_message_body.hpp"

#include <fmt/format.h>

#include "archive/mime/content_id.hpp"
#include "archive/source/body_selection.hpp"
#include "body/inline_images.hpp"
#include "service/html/sanitize_email_html.hpp"
#include "text/encoding.hpp"

namespace service {
namespace {

constexpr std::string_view kRecoveredFromRtf = "Recovered from the message's rich-text (RTF) body.";
constexpr std::string_view kRtfOnlyText =
    "This message was written in rich text (RTF). Only its text is shown; fonts, colours, tables and pictures are not.";
constexpr std::string_view kNotRepresentable = "not representable outside the kept RTF part: ";

/// The HTML bytes as text by their charset label (UTF-8 when it names no encoding), a
/// byte-order mark overriding the label; a charset declared inside the HTML is not consulted.
std::string decode_html(std::span<const std::uint8_t> bytes, std::string_view charset) {
  const text::Encoding encoding = text::encoding_for_label(charset).value_or(text::Encoding::Utf8);
  return text::decode_with_bom(bytes, encoding).text;
}

MessageBody html_body(const archive::BodySelection& selection, const archive::MessageRecord& message,
                      const std::set<std::string, std::less<>>& referenced, const AttachmentStream& stream) {
  InlineImages images = collect_inline_images(message, referenced, stream);
  MessageBody body{BodyKind::Html, "HTML", {}, true, 0, {}};
  if (images.not_shown > 0) {
    body.notes.push_back(fmt::format(
        "{} inline image(s) are not shown here (too large, unreadable or not a common image format). They are listed "
        "with the attachments.",
        images.not_shown));
  }
  const auto shared = std::make_shared<const InlineImageMap>(std::move(images.map));
  SanitizedHtml safe = sanitize_email_html(decode_html(*selection.html, selection.html_charset), shared);
  body.content = std::move(safe.html);
  body.blocked_remote_images = safe.blocked_remote_images;
  if (selection.html_origin == archive::HtmlOrigin::RtfEncapsulatedHtml) body.notes.emplace_back(kRecoveredFromRtf);
  return body;
}

MessageBody text_body(const archive::BodySelection& selection) {
  using archive::TextOrigin;
  MessageBody body{BodyKind::Plain, "Plain text", *selection.text, true, 0, {}};
  switch (selection.text_origin) {
    case TextOrigin::PrBody:
    case TextOrigin::PrHtmlWithoutMarkup:
      break;
    case TextOrigin::RtfEncapsulatedText:
      body.notes.emplace_back(kRecoveredFromRtf);
      break;
    case TextOrigin::RtfConvertedToText:
      body.kind = BodyKind::RtfDerived;
      body.label = "Text from RTF";
      body.formatting_preserved = false;
      body.notes.emplace_back(kRtfOnlyText);
      for (auto& note : rtf_loss_notes(selection.conversions)) body.notes.push_back(std::move(note));
      break;
  }
  return body;
}

}  // namespace

std::string_view body_kind_text(BodyKind kind) noexcept {
  switch (kind) {
    case BodyKind::Html:
      return "html";
    case BodyKind::Plain:
      return "plain";
    case BodyKind::RtfDerived:
      return "rtf-derived";
  }
  return "plain";
}

std::vector<std::string> rtf_loss_notes(std::span<const std::string> conversions) {
  std::vector<std::string> notes;
  for (const std::string& conversion : conversions) {
    if (conversion.size() <= 44 || !conversion.starts_with(kNotRepresentable)) continue;
    const std::string_view rest = std::string_view(conversion).substr(kNotRepresentable.size());
    if (rest.starts_with("RTF formatting")) continue;
    notes.push_back(fmt::format("Not shown: {}.", rest));
  }
  return notes;
}

RenderedBody render_message_body(const archive::MessageRecord& message, const AttachmentStream& stream) {
  archive::BodySelection selection = archive::select_body(message.bodies);
  RenderedBody rendered;
  if (selection.html) {
    for (auto& id : archive::collect_cid_references(*selection.html))
      rendered.referenced_content_ids.insert(std::move(id));
    rendered.bodies.push_back(html_body(selection, message, rendered.referenced_content_ids, stream));
  }
  if (selection.text) rendered.bodies.push_back(text_body(selection));
  rendered.warnings = std::move(selection.warnings);
  return rendered;
}

}  // namespace service
