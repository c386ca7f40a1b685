// value_store.hpp - puts the bytes of a by-reference value where its placement says: into the
// heap being written (a heap id) or into a new subnode (its nid), and records the subnode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ltp/context_node.hpp"
#include "pst_writer/ltp/heap_writer.hpp"
#include "pst_writer/ltp/property_value.hpp"

namespace pst_writer::ltp::detail {

class ValueStore {
 public:
  ValueStore(HeapWriter& heap, ArchiveBuilder& builder, SubnodeIds& ids, std::size_t max_heap_value) noexcept
      : heap_(heap), builder_(builder), ids_(ids), max_heap_value_(max_heap_value) {}

  /// Stores `bytes` and returns the reference (HNID) to write.
  std::uint32_t store(const Bytes& bytes, Placement placement) {
    const bool in_heap =
        placement == Placement::Heap || (placement == Placement::Auto && bytes.size() <= max_heap_value_);
    if (in_heap) return heap_.allocate(bytes);
    return store_in_subnode(bytes);
  }

  /// Stores data already split into blocks in a new subnode and returns its nid.
  std::uint32_t store_blocks(const std::vector<Bytes>& blocks) {
    const pff::Nid nid = ids_.next();
    subnodes_.push_back(SubnodeEntry{nid, builder_.add_data_blocks(blocks), 0});
    return nid;
  }

  std::uint32_t store_in_subnode(const Bytes& bytes) {
    const pff::Nid nid = ids_.next();
    subnodes_.push_back(SubnodeEntry{nid, builder_.add_data(bytes), 0});
    return nid;
  }

  [[nodiscard]] std::vector<SubnodeEntry> take_subnodes() { return std::move(subnodes_); }

 private:
  HeapWriter& heap_;
  ArchiveBuilder& builder_;
  SubnodeIds& ids_;
  std::size_t max_heap_value_;
  std::vector<SubnodeEntry> subnodes_;
};

/// `bytes` cut or zero-padded to `width`.
inline Bytes fitted(Bytes bytes, std::size_t width) {
  bytes.resize(width, 0);
  return bytes;
}

}  // namespace pst_writer::ltp::detail
