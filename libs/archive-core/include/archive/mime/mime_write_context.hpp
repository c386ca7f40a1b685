// mime_write_context.hpp - what one message's write carries from part to part.
//
// The context numbers the multipart boundaries of one message, so that every boundary in it is
// different, and collects one outcome per attachment part written, in writing order, from
// which the EML writer completes its attachment records.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace archive {

namespace part_outcome {

/// The attachment part was written whole.
struct Written {
  std::uint64_t bytes = 0;  // data bytes before transfer encoding, or the nested message's bytes
  std::string sha256;       // of those bytes, 64 lower-case hex digits

  friend bool operator==(const Written&, const Written&) = default;
};

/// The attachment data was not read completely.
struct Failed {
  std::string message;

  friend bool operator==(const Failed&, const Failed&) = default;
};

}  // namespace part_outcome

/// The result of writing one attachment part.
struct PartOutcome {
  std::uint64_t record_index = 0;
  std::variant<part_outcome::Written, part_outcome::Failed> result;

  friend bool operator==(const PartOutcome&, const PartOutcome&) = default;
};

/// One per message; boundaries and outcomes of attached messages continue the message's own.
struct MimeWriteContext {
  std::uint64_t seed = 0;               // makes the boundaries of different items different
  std::uint32_t boundary_counter = 0;   // raised before every boundary attempt
  std::vector<PartOutcome> outcomes{};  // appended in writing order
};

}  // namespace archive
