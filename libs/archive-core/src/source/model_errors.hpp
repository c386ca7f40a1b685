// model_errors.hpp - the reader's errors as the model hands them out.
#pragma once

#include "archive/source/source_errors.hpp"
#include "pff/pst_open_error.hpp"
#include "pff/read_error.hpp"

namespace archive {

[[nodiscard]] ReadError model_error(pff::ReadError error);
[[nodiscard]] PstOpenError model_error(const pff::PstOpenError& error);

/// The value, or its error as the model's.
template <typename T>
[[nodiscard]] ReadResult<T> model_result(pff::ReadResult<T> result) {
  if (!result) return std::unexpected(model_error(std::move(result.error())));
  return std::move(*result);
}

}  // namespace archive
