// subnode_values.cpp - reading property values out of subnodes.
#include "subnode_values.hpp"

#include "pff/pst_file.hpp"

namespace pff::detail {

const std::expected<SubnodeMap, std::string>& SubnodeValues::map() {
  if (!map_) map_ = pst_.read_subnode_tree(bid_sub_);
  return *map_;
}

PropValue SubnodeValues::value(std::uint32_t nid, std::uint16_t type, bool defer) {
  const auto& subnodes = map();
  if (!subnodes) return {PropValue::Unreadable{subnodes.error()}};
  const auto found = subnodes->find(nid);
  if (found == subnodes->end()) return {PropValue::MissingSubnode{nid}};
  const Bid data = found->second.bid_data;
  if (defer) {
    auto size = pst_.data_size(data);
    if (!size) return {PropValue::Unreadable{std::move(size.error())}};
    return {PropValue::Deferred{data, *size}};
  }
  auto blocks = pst_.read_node_data(data);
  if (!blocks) return {PropValue::Unreadable{std::move(blocks.error())}};
  std::vector<std::uint8_t> joined;
  if (blocks->size() == 1) {
    joined = std::move(blocks->front());
  } else {
    std::size_t total = 0;
    for (const auto& block : *blocks) total += block.size();
    joined.reserve(total);
    for (const auto& block : *blocks) joined.insert(joined.end(), block.begin(), block.end());
  }
  return PropValue::from_bytes(type, std::move(joined));
}

}  // namespace pff::detail
