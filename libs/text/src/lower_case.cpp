// lower_case.cpp - full lower-casing through ICU's UTF-8 case mapper.
#include "text/lower_case.hpp"

#include "text/ascii_case.hpp"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace text {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const noexcept { ucasemap_close(map); }
};

[[nodiscard]] bool is_ascii(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string full_lower_case(std::string_view text) {
  if (is_ascii(text)) return to_lower_ascii(text);
  std::string lowered(text);
  // ICU counts in int32_t; a text it cannot measure stays as it is.
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) return lowered;

  UErrorCode status = U_ZERO_ERROR;
  // The root locale: no Turkish or Lithuanian tailoring.
  const std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status) || !map) return lowered;

  const auto source_length = static_cast<std::int32_t>(text.size());
  // Lower-casing grows UTF-8 text by at most half (U+0130, two bytes, gives three).
  std::string out(text.size() + text.size() / 2 + 4, '\0');
  std::int32_t length = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                                             source_length, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
    out.assign(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    length = ucasemap_utf8ToLower(map.get(), out.data(), length, text.data(), source_length, &status);
  }
  if (U_FAILURE(status) || length < 0) return lowered;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace text
