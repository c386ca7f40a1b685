// body_parts.hpp - the leaf parts of an item's bodies and the tree that holds them.
//
// The chosen bodies become text/plain, text/html and text/rtf leaves in 7bit or
// quoted-printable; the HTML body's cid: references say which attachments are inline. The
// tree puts text, HTML (or related: HTML and its inline parts) and RTF into an alternative
// part, and the body and the attached parts into a mixed part.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/export/eml/eml_report.hpp"
#include "archive/mime/mime_part.hpp"
#include "archive/source/body_parts.hpp"

namespace archive::eml_detail {

/// The body leaves of one message; absent bodies are absent.
struct MessageBodies {
  std::optional<MimePart> text;
  std::optional<MimePart> html;
  std::optional<MimePart> rtf;
  std::vector<std::string> cid_references;  // empty without an HTML body
};

/// Selects and builds the bodies; notes and BODY notices go to `report`, and so does the
/// body origin when `is_top_level`.
[[nodiscard]] MessageBodies build_message_bodies(const BodyParts& bodies, EmlReport& report, bool is_top_level);

/// The root part: the body shape, in a mixed part with the attached parts when there are any;
/// the empty text/plain part when there is nothing at all.
[[nodiscard]] MimePart assemble_part_tree(MessageBodies bodies, std::vector<MimePart> inline_parts,
                                          std::vector<MimePart> attached_parts);

}  // namespace archive::eml_detail
