// btree_writer.cpp - page-by-page B-tree output.
#include "pst_writer/btree_writer.hpp"

#include <algorithm>
#include <stdexcept>

#include "pst_writer/page_format.hpp"

namespace pst_writer {
namespace {

std::size_t capacity(std::size_t asked, const pff::PageLayout& layout, std::size_t entry_size) {
  const std::size_t most = layout.entry_area_size / entry_size;
  return asked == 0 ? most : std::min(asked, most);
}

PagePlacement write_page(ArchiveOutput& out, const pff::PageLayout& layout, std::uint8_t page_type, std::uint8_t level,
                         std::size_t entry_size, std::span<const std::uint8_t> entries, std::uint64_t first_key,
                         BidAllocator& bids) {
  out.pad_to(layout.page_size);
  const PagePlacement placed{bids.next_page(), out.position(), level, entries.size() / entry_size, first_key};
  const Bytes page = make_btree_page(layout, page_type, level, entry_size, entries, placed.bid, placed.ib);
  out.tail().insert(out.tail().end(), page.begin(), page.end());
  out.commit();
  return placed;
}

}  // namespace

TreeLayout write_btree(ArchiveOutput& out, const pff::PageLayout& layout, std::uint8_t page_type,
                       std::size_t leaf_entry_size, std::span<const std::uint64_t> keys,
                       std::span<const std::uint8_t> leaf_bytes, const TreeShape& shape, BidAllocator& bids) {
  if (keys.size() * leaf_entry_size != leaf_bytes.size()) {
    throw std::invalid_argument("pst_writer: leaf keys and entries disagree");
  }
  const std::size_t per_leaf = capacity(shape.leaf_entries, layout, leaf_entry_size);
  const std::size_t per_node = capacity(shape.intermediate_entries, layout, kIntermediateEntrySize);
  if (per_leaf == 0 || (per_node < 2 && keys.size() > per_leaf)) {
    throw std::invalid_argument("pst_writer: page capacities cannot form a tree");
  }

  TreeLayout tree;
  tree.entry_offsets.reserve(keys.size());
  std::vector<PagePlacement> level;
  // An empty tree is one empty leaf.
  for (std::size_t first = 0; first < keys.size() || level.empty(); first += per_leaf) {
    const std::size_t count = std::min(per_leaf, keys.size() - first);
    const auto entries = leaf_bytes.subspan(first * leaf_entry_size, count * leaf_entry_size);
    const PagePlacement page =
        write_page(out, layout, page_type, 0, leaf_entry_size, entries, count > 0 ? keys[first] : 0, bids);
    for (std::size_t i = 0; i < count; ++i) tree.entry_offsets.push_back(page.ib + i * leaf_entry_size);
    level.push_back(page);
  }
  tree.levels.push_back(level);

  const auto parents_of = [&](const std::vector<PagePlacement>& children, std::size_t fanout) {
    std::vector<PagePlacement> parents;
    const auto height = static_cast<std::uint8_t>(children.front().level + 1);
    for (std::size_t first = 0; first < children.size(); first += fanout) {
      const std::size_t count = std::min(fanout, children.size() - first);
      Bytes entries;
      for (std::size_t i = first; i < first + count; ++i) {
        append_intermediate_entry(entries, ChildRef{children[i].first_key, {children[i].bid, children[i].ib}});
      }
      parents.push_back(
          write_page(out, layout, page_type, height, kIntermediateEntrySize, entries, children[first].first_key, bids));
    }
    return parents;
  };
  while (tree.levels.back().size() > 1) tree.levels.push_back(parents_of(tree.levels.back(), per_node));
  for (unsigned i = 0; i < shape.extra_root_levels; ++i) tree.levels.push_back(parents_of(tree.levels.back(), 1));

  const PagePlacement& root = tree.root_page();
  tree.root = pff::BlockRef{root.bid, root.ib};
  return tree;
}

}  // namespace pst_writer
