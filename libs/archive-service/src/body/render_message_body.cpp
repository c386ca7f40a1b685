// render_message_body.cpp - the shown bodies of one item, from the body selection.
#include "body/render_message_body.hpp"

#include <fmt/format.h>

#include <memory>

#include "archive/mime/content_id.hpp"
#include "archive/source/body_selection.hpp"
#include "body/inline_images.hpp"
#include "document/index_body.hpp"
#include "html/html_nesting.hpp"
#include "html/sanitize_email_html.hpp"

namespace service {
namespace {

// Turns the selected bodies of a record into display bodies, HTML before text, each carrying notes
// on what is left out. HTML is decoded first; the content ids found in the decoded text decide
// which attachments are read, and the resulting image map goes to the sanitiser together with that
// same text. Text takes a separate path, where its origin decides the kind, label and notes.
// Losses travel as notes beside the content, so a missing image or a cut-off end does not stop the
// rest from being shown.
constexpr std::string_view kRecoveredFromRtf = "Recovered from the message's rich-text (RTF) body.";
constexpr std::string_view kRtfTextOnly =
    "This message was written in rich text (RTF). Only its text is shown; fonts, colours, tables and pictures are "
    "not.";
constexpr std::string_view kKeptRtfPrefix = "not representable outside the kept RTF part: ";

// What the sanitiser's bounds left out of the HTML body, one note for each kind.
void add_omission_notes(const HtmlOmissions& omitted, std::vector<std::string>& notes) {
  // The flags are tested independently, so one body can gain several notes. The integer division
  // gives whole MiB and would round down a bound that is not a multiple of 1,048,576.
  if (omitted.end_past_size_bound) {
    notes.push_back(fmt::format("The end of this message's HTML is not shown here (it is longer than {} MiB).",
                                kMaxDisplayHtmlBytes / (1024 * 1024)));
  }
  if (omitted.end_past_nesting_bound) {
    notes.emplace_back("The end of this message's HTML is not shown here (its markup nests too deeply).");
  }
  if (omitted.deep_markup) {
    notes.emplace_back(
        "Some of this message's formatting is not shown here (its markup nests too deeply); the text inside it is "
        "shown.");
  }
  if (omitted.extra_attributes) {
    notes.push_back(
        fmt::format("Some of this message's formatting is not shown here (a tag has more than {} attributes).",
                    kMaxHtmlAttributes));
  }
}

[[nodiscard]] MessageBody html_body(std::string_view decoded, const archive::BodySelection& selection,
                                    const archive::MessageRecord& record, const std::set<std::string>& referenced,
                                    const AttachmentStreamer& stream) {
  MessageBody body{.kind = BodyKind::Html, .label = "HTML"};
  InlineImages images = build_inline_images(record, referenced, stream);
  if (images.not_shown > 0) {
    body.notes.push_back(fmt::format(
        "{} inline image(s) are not shown here (too large, unreadable or not a common image format). They are "
        "listed with the attachments.",
        images.not_shown));
  }
  // Only the map is moved out, after `not_shown` has been read. The const element type lets the
  // sanitiser share the map but not change it.
  const auto map = std::make_shared<const InlineImageMap>(std::move(images.map));
  SanitizedHtml shown = sanitize_email_html(decoded, map);
  body.content = std::move(shown.html);
  body.blocked_remote_images = shown.blocked_remote_images;
  add_omission_notes(shown.omitted, body.notes);
  if (selection.html_origin == archive::HtmlOrigin::RtfEncapsulatedHtml) body.notes.emplace_back(kRecoveredFromRtf);
  return body;
}

[[nodiscard]] MessageBody text_body(const archive::BodySelection& selection) {
  // `selection.text` must hold a value, since it is dereferenced unchecked; the caller tests it
  // first. The text is copied because the selection is const.
  MessageBody body{.kind = BodyKind::Plain, .label = "Plain text", .content = *selection.text};
  switch (selection.text_origin) {
    case archive::TextOrigin::PrBody:
    case archive::TextOrigin::PrHtmlWithoutMarkup:
      break;
    case archive::TextOrigin::RtfEncapsulatedText:
      body.notes.emplace_back(kRecoveredFromRtf);
      break;
    // Here the markup is lost, not just recovered, so kind, label and the formatting flag all
    // change. The fixed note comes first and the message's specific losses follow it.
    case archive::TextOrigin::RtfConvertedToText: {
      body.kind = BodyKind::RtfDerived;
      body.label = "Text from RTF";
      body.formatting_preserved = false;
      body.notes.emplace_back(kRtfTextOnly);
      for (std::string& note : rtf_loss_notes(selection.conversions)) body.notes.push_back(std::move(note));
      break;
    }
  }
  return body;
}

}  // namespace

std::string_view to_string(BodyKind kind) noexcept {
  switch (kind) {
    case BodyKind::Html:
      return "html";
    case BodyKind::Plain:
      return "plain";
    case BodyKind::RtfDerived:
      return "rtf-derived";
  }
  // Reached only by a value outside the enumerators, which a cast can produce; it keeps the return
  // defined.
  return "plain";
}

std::vector<std::string> rtf_loss_notes(const std::vector<std::string>& conversions) {
  std::vector<std::string> notes;
  for (const std::string& conversion : conversions) {
    if (conversion.size() <= kKeptRtfPrefix.size() - 1 || !conversion.starts_with(kKeptRtfPrefix)) continue;
    // `rest` views into `conversion`, which outlives it, and the note gets its own copy. If
    // "tables" follows the prefix, the note reads "Not shown: tables."
    const std::string_view rest = std::string_view(conversion).substr(kKeptRtfPrefix.size());
    if (rest.starts_with("RTF formatting")) continue;
    notes.push_back(fmt::format("Not shown: {}.", rest));
  }
  return notes;
}

RenderedBody render_message_body(const archive::MessageRecord& record, const AttachmentStreamer& stream) {
  const archive::BodySelection selection = archive::select_body(record.bodies);
  RenderedBody rendered;
  if (selection.html) {
    // References are looked for in the decoded text, so that those of a UTF-16 body are found too.
    const std::string decoded = decode_html_body(*selection.html, selection.html_charset);
    // The scan takes bytes, so the decoded characters are viewed as such without a copy; `decoded`
    // must stay alive and unchanged while the span is in use.
    const auto* first = reinterpret_cast<const std::uint8_t*>(decoded.data());
    for (std::string& id : archive::collect_cid_references(std::span(first, decoded.size()))) {
      // The set drops repeated references, so an image used twice in the HTML is still one id.
      rendered.referenced_content_ids.insert(std::move(id));
    }
    // The id set must be complete by now: an empty one makes build_inline_images return at once
    // with no images. Ids whose image could not be embedded stay in the result too.
    rendered.bodies.push_back(html_body(decoded, selection, record, rendered.referenced_content_ids, stream));
  }
  // Not an alternative to the HTML branch: a message with both gets two bodies, and one with
  // neither gets an empty list but keeps its warnings.
  if (selection.text) rendered.bodies.push_back(text_body(selection));
  rendered.warnings = selection.warnings;
  return rendered;
}

}  // namespace service
