// nodes.hpp - what the node and block B-trees and subnode trees list.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "pff/format.hpp"

namespace pff {

/// One node of the node B-tree.
struct NbtEntry {
  Nid nid = 0;
  Bid bid_data = 0;  // 0 for none
  Bid bid_sub = 0;   // 0 for none
  Nid nid_parent = 0;
  friend bool operator==(const NbtEntry&, const NbtEntry&) = default;
};

/// One block of the block B-tree.
struct BbtEntry {
  Bid bid = 0;
  std::uint64_t ib = 0;
  std::uint16_t cb = 0;
  std::uint16_t cref = 0;
  friend bool operator==(const BbtEntry&, const BbtEntry&) = default;
};

/// The node B-tree entries that the archive model needs, sorted by kind. The caller creates it
/// empty and owns it; a scan only appends.
struct NodeScan {
  std::vector<NbtEntry> folders;                      // node type 0x02
  std::vector<NbtEntry> items;                        // node type 0x04
  std::uint64_t associated_count = 0;                 // node type 0x08, counted only
  std::unordered_map<Nid, NbtEntry> contents_tables;  // type 0x0E, keyed by nid & ~0x1F
  std::vector<NbtEntry> name_to_id_map;               // nid exactly 0x61
  std::optional<NbtEntry> message_store;              // nid exactly 0x21
};

/// Where a subnode's data and subnode tree are.
struct SubnodeRef {
  Bid bid_data = 0;
  Bid bid_sub = 0;
  friend bool operator==(const SubnodeRef&, const SubnodeRef&) = default;
};

/// The subnodes of one node; empty for a node without subnodes.
using SubnodeMap = std::unordered_map<Nid, SubnodeRef>;

}  // namespace pff
