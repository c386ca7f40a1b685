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
  if (!defer) return stored_value(nid, data, type);
  auto size = sizes_.find(nid);
  if (size == sizes_.end()) size = sizes_.emplace(nid, pst_.data_size(data)).first;
  if (!size->second) return {PropValue::Unreadable{size->second.error()}};
  return {PropValue::Deferred{data, *size->second}};
}

PropValue SubnodeValues::stored_value(std::uint32_t nid, Bid bid_data, std::uint16_t type) {
  const auto earlier = seen_.find(nid);
  if (earlier == seen_.end()) {
    auto joined = read_joined(bid_data);
    if (!joined) {
      seen_.emplace(nid, Seen{joined.error(), 0, std::nullopt});
      return {PropValue::Unreadable{std::move(joined.error())}};
    }
    const std::uint64_t size = joined->size();
    seen_.emplace(nid, Seen{std::nullopt, size, std::nullopt});
    if (!budget_.take(size)) return {PropValue::Unreadable{budget_.refusal_text(size)}};
    return PropValue::from_bytes(type, std::move(*joined));
  }
  Seen& seen = earlier->second;
  if (seen.error) return {PropValue::Unreadable{*seen.error}};
  if (!budget_.take(seen.size)) return {PropValue::Unreadable{budget_.refusal_text(seen.size)}};
  if (!seen.bytes) {
    auto joined = read_joined(bid_data);
    // The same blocks read a moment ago: a failure now is the disk's, not the file's.
    if (!joined) return {PropValue::Unreadable{std::move(joined.error())}};
    seen.bytes = std::move(*joined);
  }
  return PropValue::from_bytes(type, *seen.bytes);
}

std::expected<std::vector<std::uint8_t>, std::string> SubnodeValues::read_joined(Bid bid_data) {
  auto blocks = pst_.read_node_data(bid_data);
  if (!blocks) return std::unexpected(std::move(blocks.error()));
  if (blocks->size() == 1) return std::move(blocks->front());
  std::size_t total = 0;
  for (const auto& block : *blocks) total += block.size();
  std::vector<std::uint8_t> joined;
  joined.reserve(total);
  for (const auto& block : *blocks) joined.insert(joined.end(), block.begin(), block.end());
  return joined;
}

}  // namespace pff::detail
