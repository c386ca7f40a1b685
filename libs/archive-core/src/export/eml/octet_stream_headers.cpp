// octet_stream_headers.cpp - the opaque-attachment header pair.
#include "archive/export/eml/octet_stream_headers.hpp"

#include <vector>

#include "archive/mime/header_folding.hpp"
#include "archive/mime/rfc2231_param.hpp"

namespace archive {

std::string octet_stream_headers(std::optional<std::string_view> name, std::optional<std::string_view> filename) {
  const std::vector<std::string> name_parameters =
      name ? encode_rfc2231_param("name", *name) : std::vector<std::string>{};
  const std::vector<std::string> filename_parameters =
      filename ? encode_rfc2231_param("filename", *filename) : std::vector<std::string>{};
  return header_with_params("Content-Type", "application/octet-stream", name_parameters) +
         header_with_params("Content-Disposition", "attachment", filename_parameters);
}

}  // namespace archive
