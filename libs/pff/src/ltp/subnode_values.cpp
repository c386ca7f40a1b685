// subnode_values.cpp - reading property values out of subnodes.
#include "subnode_values.hpp"

#include "pff/pst_file.hpp"

namespace pff::detail {

// Turns a subnode id into a property value: the id is looked up in a map read once, then its data
// is either measured or read, and bytes that are read must pass the budget before they become a
// value. Damage ends as an Unreadable value, while an I/O error is returned to the caller. What a
// request learns is kept by id, so later ones repeat neither a damaged read nor a measurement.
const ReadResult<SubnodeMap>& SubnodeValues::map() {
  if (!map_) map_ = pst_.read_subnode_tree(bid_sub_);
  return *map_;
}

ReadResult<PropValue> SubnodeValues::value(std::uint32_t nid, std::uint16_t type, bool defer) {
  const auto& subnodes = map();
  if (!subnodes) {
    if (subnodes.error().is_io()) return std::unexpected(subnodes.error());
    return PropValue{PropValue::Unreadable{subnodes.error().text}};
  }
  const auto found = subnodes->find(nid);
  if (found == subnodes->end()) return PropValue{PropValue::MissingSubnode{nid}};
  const Bid data = found->second.bid_data;
  if (!defer) return stored_value(nid, data, type);
  auto size = sizes_.find(nid);
  if (size == sizes_.end()) {
    auto measured = pst_.data_size(data);
    // An I/O error leaves before the emplace, so `sizes_` holds only sizes and damage.
    if (!measured && measured.error().is_io()) return std::unexpected(std::move(measured.error()));
    size = sizes_.emplace(nid, std::move(measured)).first;
  }
  if (!size->second) return PropValue{PropValue::Unreadable{size->second.error().text}};
  return PropValue{PropValue::Deferred{data, *size->second}};
}

ReadResult<PropValue> SubnodeValues::stored_value(std::uint32_t nid, Bid bid_data, std::uint16_t type) {
  const auto earlier = seen_.find(nid);
  if (earlier == seen_.end()) {
    auto joined = read_joined(bid_data);
    if (!joined) {
      if (joined.error().is_io()) return std::unexpected(std::move(joined.error()));
      seen_.emplace(nid, Seen{joined.error().text, 0, std::nullopt});
      return PropValue{PropValue::Unreadable{std::move(joined.error().text)}};
    }
    const std::uint64_t size = joined->size();
    // Recorded before the budget is asked, so that after a refusal a later request can be charged
    // without reading first.
    seen_.emplace(nid, Seen{std::nullopt, size, std::nullopt});
    if (!budget_.take(size)) return PropValue{PropValue::Unreadable{budget_.refusal_text(size)}};
    return PropValue::from_bytes(type, std::move(*joined));
  }
  Seen& seen = earlier->second;
  if (seen.error) return PropValue{PropValue::Unreadable{*seen.error}};
  // Charged again for each further copy, and before the second read, so a refused value costs no
  // disk access.
  if (!budget_.take(seen.size)) return PropValue{PropValue::Unreadable{budget_.refusal_text(seen.size)}};
  if (!seen.bytes) {
    // The same blocks read a moment ago: only the disk can fail them now.
    auto joined = read_joined(bid_data);
    if (!joined) return std::unexpected(std::move(joined.error()));
    seen.bytes = std::move(*joined);
  }
  return PropValue::from_view(type, *seen.bytes);
}

ReadResult<std::vector<std::uint8_t>> SubnodeValues::read_joined(Bid bid_data) {
  auto blocks = pst_.read_node_data(bid_data);
  if (!blocks) return std::unexpected(std::move(blocks.error()));
  // A lone block is moved out; several are joined in order, so 8176 and 24 bytes give 8200.
  if (blocks->size() == 1) return std::move(blocks->front());
  std::size_t total = 0;
  for (const auto& block : *blocks) total += block.size();
  std::vector<std::uint8_t> joined;
  joined.reserve(total);
  for (const auto& block : *blocks) joined.insert(joined.end(), block.begin(), block.end());
  return joined;
}

}  // namespace pff::detail
