// subnode_values.hpp - values stored in a node's subnodes, for one context or table: the
// subnode tree read at most once and only when a value needs it, each subnode's data read at
// most twice however many values name it, and every copy taken from the read's budget.
//
// A value is usually named by one property or cell, so its bytes are moved into the value and
// not kept. Only when a second value names the same subnode are its bytes read again and kept
// for the rest of the context; failures and sizes are kept from the first request on, so a
// crafted context whose thousands of values name one subnode costs one read plus the copies
// its budget allows. An I/O error is never turned into a value: it is returned, and the
// context that asked fails with it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pff/nodes.hpp"
#include "pff/prop_value.hpp"
#include "pff/read_budget.hpp"
#include "pff/read_error.hpp"

namespace pff {
class PstFile;
}

namespace pff::detail {

class SubnodeValues {
 public:
  SubnodeValues(PstFile& pst, Bid bid_sub, ReadBudget& budget) noexcept
      : pst_(pst), bid_sub_(bid_sub), budget_(budget) {}

  /// The subnode map, read on first use; the same result (map or error) afterwards.
  [[nodiscard]] const ReadResult<SubnodeMap>& map();

  /// The value of type `type` stored in subnode `nid`: MissingSubnode when the map lacks it,
  /// Unreadable when the map or the data is damaged or the budget refuses the copy, Deferred
  /// (size only, nothing copied) when `defer`. Fails only with an I/O error.
  [[nodiscard]] ReadResult<PropValue> value(std::uint32_t nid, std::uint16_t type, bool defer);

 private:
  /// What the first request for a subnode's data learnt.
  struct Seen {
    std::optional<std::string> error;                // the data is damaged
    std::uint64_t size = 0;                          // else its length
    std::optional<std::vector<std::uint8_t>> bytes;  // kept from the second request on
  };

  [[nodiscard]] ReadResult<PropValue> stored_value(std::uint32_t nid, Bid bid_data, std::uint16_t type);
  [[nodiscard]] ReadResult<std::vector<std::uint8_t>> read_joined(Bid bid_data);

  PstFile& pst_;
  Bid bid_sub_;
  ReadBudget& budget_;
  std::optional<ReadResult<SubnodeMap>> map_;
  std::unordered_map<std::uint32_t, Seen> seen_;
  std::unordered_map<std::uint32_t, ReadResult<std::uint64_t>> sizes_;  // deferred values, never an I/O error
};

}  // namespace pff::detail
