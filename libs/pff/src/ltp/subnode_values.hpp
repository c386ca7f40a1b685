// subnode_values.hpp - values stored in a node's subnodes, with the subnode tree read at most
// once per context or table, and only when a value needs it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "pff/nodes.hpp"
#include "pff/prop_value.hpp"

namespace pff {
class PstFile;
}

namespace pff::detail {

class SubnodeValues {
 public:
  SubnodeValues(PstFile& pst, Bid bid_sub) noexcept : pst_(pst), bid_sub_(bid_sub) {}

  /// The subnode map, read on first use; the same result (map or error) afterwards.
  [[nodiscard]] const std::expected<SubnodeMap, std::string>& map();

  /// The value of type `type` stored in subnode `nid`: MissingSubnode when the map lacks it,
  /// Unreadable when the map or the data cannot be read, Deferred (size only) when `defer`.
  [[nodiscard]] PropValue value(std::uint32_t nid, std::uint16_t type, bool defer);

 private:
  PstFile& pst_;
  Bid bid_sub_;
  std::optional<std::expected<SubnodeMap, std::string>> map_;
};

}  // namespace pff::detail
