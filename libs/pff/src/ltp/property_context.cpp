// property_context.cpp - opening a property context and resolving its values.
#include "pff/property_context.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

#include "heap_value.hpp"
#include "pff/byte_cursor.hpp"
#include "pff/heap.hpp"
#include "pff/pst_file.hpp"
#include "subnode_values.hpp"
#include "text/utf8.hpp"

namespace pff {
namespace {

/// A value held in the record's own four bytes.
PropValue in_record_value(std::uint16_t type, std::span<const std::uint8_t, 4> v) {
  ByteCursor c(v);
  switch (type) {
    case ptype::kInteger16:
      return {PropValue::Int{static_cast<std::int16_t>(c.u16())}};
    case ptype::kFloating32:
      return {PropValue::Float{static_cast<double>(std::bit_cast<float>(c.u32()))}};
    case ptype::kBoolean:
      return {PropValue::Bool{(c.u8() & 1) != 0}};
    default:
      return {PropValue::Int{static_cast<std::int32_t>(c.u32())}};
  }
}

}  // namespace

ReadResult<PropertyContext> PropertyContext::open(PstFile& pst, Bid bid_data, Bid bid_sub,
                                                  std::span<const std::uint16_t> deferred) {
  ReadBudget budget(pst.decoded_capacity());
  return open(pst, bid_data, bid_sub, deferred, budget);
}

ReadResult<PropertyContext> PropertyContext::open(PstFile& pst, Bid bid_data, Bid bid_sub,
                                                  std::span<const std::uint16_t> deferred, ReadBudget& budget) {
  return open_values(pst, bid_data, bid_sub, deferred, budget, std::nullopt);
}

ReadResult<PropertyContext> PropertyContext::open_only(PstFile& pst, Bid bid_data, Bid bid_sub,
                                                       std::span<const std::uint16_t> wanted,
                                                       std::span<const std::uint16_t> deferred) {
  ReadBudget budget(pst.decoded_capacity());
  return open_values(pst, bid_data, bid_sub, deferred, budget, wanted);
}

ReadResult<PropertyContext> PropertyContext::open_values(PstFile& pst, Bid bid_data, Bid bid_sub,
                                                         std::span<const std::uint16_t> deferred, ReadBudget& budget,
                                                         std::optional<std::span<const std::uint16_t>> wanted) {
  auto blocks = pst.read_node_data(bid_data);
  if (!blocks) return std::unexpected(std::move(blocks.error()));
  auto heap = Heap::create(std::move(*blocks));
  if (!heap) return std::unexpected(std::move(heap.error()));
  if (heap->client_signature() != kClientPropertyContext) {
    return std::unexpected(ReadError::damage(
        fmt::format("heap holds client type 0x{:02X}, not a property context", heap->client_signature())));
  }
  auto leaves = read_bth_leaves(*heap, heap->user_root());
  if (!leaves) return std::unexpected(std::move(leaves.error()));
  if (leaves->key_size != 2) {
    return std::unexpected(
        ReadError::damage(fmt::format("property B-tree has {}-byte keys, expected 2", leaves->key_size)));
  }

  detail::SubnodeValues subnodes(pst, bid_sub, budget);
  // Collected in stored order and sorted once: a crafted context's records may come in any
  // order, and inserting each in place would cost time growing as the square of their number.
  PropertyValues::Collector values;
  const std::size_t count = leaves->size();
  values.reserve(wanted ? std::min(count, wanted->size()) : count);
  for (std::size_t i = 0; i < count; ++i) {
    // wPropId u16, wPropType u16, then the value or its reference.
    ByteCursor record(leaves->record(i));
    const std::uint16_t id = record.u16();
    const std::uint16_t type = record.u16();
    const auto v = record.bytes(4);
    if (!record.ok()) continue;
    // An id not asked for is skipped before its value is looked at: its reference is never
    // followed, so neither its bytes nor the subnode map are read for it.
    if (wanted && std::find(wanted->begin(), wanted->end(), id) == wanted->end()) continue;
    PropValue value;
    if (is_in_record_type(type)) {
      value = in_record_value(type, v.first<4>());
    } else {
      const std::uint32_t reference = ByteCursor(v).u32();
      if (reference == 0) {
        value = PropValue::from_bytes(type, {});
      } else if ((reference & 0x1F) == 0) {
        value = detail::heap_value(*heap, reference, type, budget);
      } else {
        // A reference to the map, never a copy: a context may hold thousands of such values.
        const auto& map = subnodes.map();
        if (!map) return std::unexpected(map.error());
        const bool defer = std::find(deferred.begin(), deferred.end(), id) != deferred.end();
        auto stored = subnodes.value(reference, type, defer);
        if (!stored) return std::unexpected(std::move(stored.error()));
        value = std::move(*stored);
      }
    }
    values.add(id, std::move(value));
  }
  return PropertyContext(std::move(values).finish());
}

ReadResult<PropertyContext> PropertyContext::open_node(PstFile& pst, const NbtEntry& node) {
  return open(pst, node.bid_data, node.bid_sub, {});
}

ReadResult<PropertyContext> PropertyContext::open_bids(PstFile& pst, Bid bid_data, Bid bid_sub) {
  return open(pst, bid_data, bid_sub, {});
}

std::optional<std::string> PropertyContext::text(std::uint16_t id) const {
  auto decoded = get_string(id, code_page());
  if (!decoded || decoded->text.empty()) return std::nullopt;
  return std::move(decoded->text);
}

std::optional<std::int64_t> PropertyContext::integer(std::uint16_t id) const { return get_int(id); }

std::optional<std::uint64_t> PropertyContext::time(std::uint16_t id) const { return get_time(id); }

std::string_view strip_subject_prefix(std::string_view text) noexcept {
  if (text.empty() || text.front() != '\x01') return text;
  text.remove_prefix(1);
  if (text.empty()) return text;
  // One character, however many UTF-8 bytes it takes.
  text.remove_prefix(text::utf8::decode_at(text, 0).length);
  return text;
}

}  // namespace pff
