// ndb_test_support.hpp - shared helpers of the node-database tests: opening written images,
// matchers for error texts, and the small sound archives the failure tests start from.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "pff/byte_cursor.hpp"
#include "pff/pst_file.hpp"
#include "pff/read_error.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/file_image.hpp"
#include "pst_writer/temp_file.hpp"

namespace ndb_test {

using pst_writer::Bytes;

/// Opens `bytes` as a file. The temporary file is deleted at once: the open handle keeps it.
inline std::expected<pff::PstFile, pff::PstOpenError> open_bytes(std::span<const std::uint8_t> bytes) {
  auto temp = pst_writer::TempFile::with_contents(bytes);
  if (!temp) return std::unexpected(pff::PstOpenError{pff::PstOpenError::Io{temp.error()}});
  return pff::PstFile::open(temp->path());
}

/// `count` bytes that differ from block to block: `seed`, seed + 1, ...
inline Bytes numbered_bytes(std::size_t count, std::uint8_t seed = 0) {
  Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(seed + i);
  return out;
}

/// Joins a node's data blocks.
inline Bytes joined(const std::vector<pff::Bytes>& blocks) {
  Bytes out;
  for (const auto& block : blocks) out.insert(out.end(), block.begin(), block.end());
  return out;
}

}  // namespace ndb_test

/// Opens a written image into `var` (a pff::PstFile&), failing the test when it does not open.
#define ASSERT_OPENS(var, image)                                             \
  auto var##_opened = ::ndb_test::open_bytes((image).bytes());               \
  ASSERT_TRUE(var##_opened.has_value()) << var##_opened.error().to_string(); \
  pff::PstFile& var = *var##_opened

/// The text of an error, whether a plain text or a read error.
inline std::string error_text(const std::string& error) { return error; }
inline std::string error_text(const char* error) { return error; }
inline std::string error_text(const pff::ReadError& error) { return error.text; }

/// The expected<T, E> failed with exactly `text` (E a text or a read error).
MATCHER_P(HasError, text, "fails with \"" + error_text(text) + "\"") {
  if (arg.has_value()) {
    *result_listener << "it succeeded";
    return false;
  }
  *result_listener << "its error is \"" << arg.error() << "\"";
  return error_text(arg.error()) == error_text(text);
}

/// The expected<T, E> failed with a text that `matcher` accepts.
MATCHER_P(HasErrorThat, matcher, "fails with a text that " + ::testing::DescribeMatcher<std::string>(matcher)) {
  if (arg.has_value()) {
    *result_listener << "it succeeded";
    return false;
  }
  *result_listener << "its error is \"" << arg.error() << "\"";
  return ::testing::Matches(matcher)(error_text(arg.error()));
}
