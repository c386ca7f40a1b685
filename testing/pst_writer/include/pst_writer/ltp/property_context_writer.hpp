// property_context_writer.hpp - writes a property context: a heap with client signature 0xBC
// whose user root is a B-tree on heap of 8-byte records (id u16, type u16, value-or-HNID).
//
// In-record types (0x0000-0x0004, 0x000A, 0x000B) keep their value in the record; every other
// value goes, by its placement, into the heap or into a subnode, whose entry the written
// context returns for the node layer to attach (context_node.hpp). Records are written in id
// order; two properties with the same id give two records, the later one after the earlier.
//
//   PropertyContextWriter pc;
//   pc.add(Property::unicode(0x3001, "Inbox")).add(Property::int32(0x3602, 7));
//   SubnodeIds ids;
//   add_context_node(builder, {.nid = 0x8022, .nid_parent = 0x122}, pc.write(builder, ids));
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ltp/bth_writer.hpp"
#include "pst_writer/ltp/context_node.hpp"
#include "pst_writer/ltp/heap_writer.hpp"
#include "pst_writer/ltp/property_value.hpp"

namespace pst_writer::ltp {

struct PcOptions {
  HeapOptions heap;
  BthShape tree;
  /// By-reference values under `Placement::Auto` larger than this go to subnodes.
  std::size_t max_heap_value = kMaxHeapAllocation;

  // --- Damage ---------------------------------------------------------------------------------
  /// bClientSig written instead of 0xBC.
  std::optional<std::uint8_t> client_signature;
  /// cbKey / cbEnt written in the B-tree header instead of 2 / 6 (the records keep 8 bytes).
  std::optional<std::uint8_t> key_size;
  std::optional<std::uint8_t> entry_size;
  /// Anything else, applied to the finished heap before it is stored.
  std::function<void(HeapImage&, const BthLayout&)> patch_heap;
};

class PropertyContextWriter {
 public:
  explicit PropertyContextWriter(PcOptions options = {}) : options_(std::move(options)) {}

  PropertyContextWriter& add(Property property) {
    properties_.push_back(std::move(property));
    return *this;
  }
  [[nodiscard]] const std::vector<Property>& properties() const noexcept { return properties_; }
  [[nodiscard]] PcOptions& options() noexcept { return options_; }

  /// Stores the heap blocks and the subnode values' data in `builder`, subnode ids from `ids`.
  [[nodiscard]] WrittenContext write(ArchiveBuilder& builder, SubnodeIds& ids) const;

 private:
  PcOptions options_;
  std::vector<Property> properties_;
};

}  // namespace pst_writer::ltp
