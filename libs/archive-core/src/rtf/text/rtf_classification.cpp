// rtf_classification.cpp - RTF kind and lost features by substring search.
#include "rtf/text/rtf_classification.hpp"

#include <algorithm>
#include <functional>
#include <string_view>

namespace archive::rtf {
namespace {

// Writers put the encapsulation marker in the RTF header, so only the start is searched.
constexpr std::size_t kMarkerWindow = 512;

bool contains(std::span<const std::uint8_t> haystack, std::string_view needle) {
  const auto* first = reinterpret_cast<const char*>(haystack.data());
  const std::string_view text(first, haystack.size());
  return std::search(text.begin(), text.end(), std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) !=
         text.end();
}

}  // namespace

RtfClassification classify_rtf(std::span<const std::uint8_t> rtf) {
  RtfClassification facts;
  const auto head = rtf.first(std::min(rtf.size(), kMarkerWindow));
  if (contains(head, "\\fromhtml1"))
    facts.kind = RtfKind::EncapsulatedHtml;
  else if (contains(head, "\\fromtext"))
    facts.kind = RtfKind::EncapsulatedText;

  if (contains(rtf, "\\pict")) facts.lost_features.emplace_back(kLostPictures);
  if (contains(rtf, "\\object") || contains(rtf, "\\objattph")) facts.lost_features.emplace_back(kLostOleObjects);
  if (facts.kind == RtfKind::Native) facts.lost_features.emplace_back(kLostFormatting);
  return facts;
}

}  // namespace archive::rtf
