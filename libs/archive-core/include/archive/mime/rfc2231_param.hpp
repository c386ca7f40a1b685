// rfc2231_param.hpp - MIME parameters for names that are not short plain ASCII.
//
// A short printable ASCII value is written quoted; anything else becomes an RFC 2231 extended
// parameter in UTF-8 with percent escapes, cut into numbered segments of at most 60 bytes
// that never split an escape.
//
//   archive::encode_rfc2231_param("filename", "report.pdf");   // {"filename=\"report.pdf\""}
//   archive::encode_rfc2231_param("filename", "résumé.pdf");
//       // {"filename*=UTF-8''r%C3%A9sum%C3%A9.pdf"}
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace archive {

/// The parameter texts for `name` = `value`, ready for `header_with_params`.
[[nodiscard]] std::vector<std::string> encode_rfc2231_param(std::string_view name, std::string_view value);

}  // namespace archive
