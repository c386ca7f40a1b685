// item_outcome.hpp - what became of one item of a bulk export: exported, failed or skipped.
#pragma once

#include <string>
#include <variant>

namespace archive {

/// archive::ItemOutcome
///
/// Exactly one per registered item of a run (see ExportLedger). Written in the ledger files as
/// an object with one key, the variant's name: {"Failed":{"error":"..."}}.
struct ItemOutcome {
  /// The item was written: `output` names where it went; `sha256` is the lower-case hex
  /// digest of what was written for it, or empty when there is no single digest.
  struct Exported {
    std::string output;
    std::string sha256;
  };
  /// The item was not exported because something went wrong; `error` says what.
  struct Failed {
    std::string error;
  };
  /// The item was passed over without an attempt to export it; `reason` says why.
  struct Skipped {
    std::string reason;
  };

  std::variant<Exported, Failed, Skipped> value;
};

}  // namespace archive
