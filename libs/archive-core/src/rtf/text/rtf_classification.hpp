// rtf_classification.hpp - the kind of an RTF body and what its conversion will lose, from the
// raw bytes alone.
//
//   const auto facts = archive::rtf::classify_rtf(bytes);
//   bool html_mode = facts.kind == archive::RtfKind::EncapsulatedHtml;
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/rtf/rtf_to_text.hpp"

namespace archive::rtf {

struct RtfClassification {
  RtfKind kind = RtfKind::Native;
  std::vector<std::string> lost_features;
};

/// Encapsulated HTML when "\fromhtml1" lies wholly in the first 512 bytes, else encapsulated text
/// when "\fromtext" does, else native. Pictures and OLE objects are found by plain substring
/// search over the whole input (a "\pict" inside text counts too), which errs on the side of
/// telling the user too much.
[[nodiscard]] RtfClassification classify_rtf(std::span<const std::uint8_t> rtf);

}  // namespace archive::rtf
