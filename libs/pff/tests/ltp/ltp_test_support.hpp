// ltp_test_support.hpp - shared helpers of the lists-tables-properties tests: a small archive
// that holds the contexts under test, opening it, and matchers for error texts.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "pff/prop_value.hpp"
#include "pff/pst_file.hpp"
#include "pff/read_error.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ltp/context_node.hpp"
#include "pst_writer/ltp/property_context_writer.hpp"
#include "pst_writer/ltp/table_context_writer.hpp"
#include "pst_writer/temp_file.hpp"

namespace pff {
/// Failure messages show values in their debug form.
inline void PrintTo(const PropValue& value, std::ostream* os) { *os << value.debug_text(); }
}  // namespace pff

namespace ltp_test {

using pst_writer::Bytes;

/// An archive being written for one test: add contexts as nodes, then open it.
class TestArchive {
 public:
  explicit TestArchive(pst_writer::ArchiveOptions options = {}) : builder(std::move(options)) {}

  /// Adds `context` as node `nid`, with `more` beside its own subnodes.
  pff::NbtEntry add(pff::Nid nid, const pst_writer::ltp::PropertyContextWriter& context,
                    std::span<const pst_writer::SubnodeEntry> more = {}) {
    return pst_writer::ltp::add_context_node(builder, {.nid = nid, .nid_parent = 0x122}, context.write(builder, ids),
                                             more);
  }
  pff::NbtEntry add(pff::Nid nid, const pst_writer::ltp::TableContextWriter& context,
                    std::span<const pst_writer::SubnodeEntry> more = {}) {
    return pst_writer::ltp::add_context_node(builder, {.nid = nid, .nid_parent = 0x122}, context.write(builder, ids),
                                             more);
  }

  /// Builds the archive and opens it; the temporary file goes at once (the handle keeps it).
  [[nodiscard]] std::expected<pff::PstFile, std::string> open() const {
    auto temp = pst_writer::TempFile::with_contents(builder.build().bytes());
    if (!temp) return std::unexpected(temp.error());
    auto file = pff::PstFile::open(temp->path());
    if (!file) return std::unexpected(file.error().to_string());
    return std::move(*file);
  }

  pst_writer::ArchiveBuilder builder;
  pst_writer::ltp::SubnodeIds ids;
};

/// `count` bytes seed, seed + 1, ...
inline Bytes numbered_bytes(std::size_t count, std::uint8_t seed = 0) {
  Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(seed + i);
  return out;
}

/// A node id no test archive uses for anything else.
inline constexpr pff::Nid kTestNode = 0x200024;

}  // namespace ltp_test

/// Opens the archive into `var` (a pff::PstFile&), failing the test when it does not open.
#define ASSERT_ARCHIVE_OPENS(var, archive)                       \
  auto var##_opened = (archive).open();                          \
  ASSERT_TRUE(var##_opened.has_value()) << var##_opened.error(); \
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

/// The expected<T, E> succeeded.
MATCHER(Succeeds, "succeeds") {
  if (!arg.has_value()) {
    *result_listener << "its error is \"" << arg.error() << "\"";
    return false;
  }
  return true;
}
