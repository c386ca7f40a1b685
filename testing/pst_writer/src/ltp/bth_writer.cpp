// bth_writer.cpp - building B-trees on heap level by level from the leaves up.
#include "pst_writer/ltp/bth_writer.hpp"

#include <algorithm>
#include <stdexcept>

#include "pff/heap.hpp"

namespace pst_writer::ltp {
namespace {

constexpr std::size_t kChildHidSize = 4;

std::size_t capacity(std::size_t asked, std::size_t width) {
  return asked != 0 ? asked : std::max<std::size_t>(1, kMaxHeapAllocation / width);
}

struct Page {
  std::uint32_t hid;
  Bytes first_key;
};

}  // namespace

Bytes make_bth_header(BthWidths widths, std::uint8_t index_levels, std::uint32_t root) {
  Bytes header{pff::kBthHeaderType, widths.key_size, widths.entry_size, index_levels};
  append_le(header, root);
  return header;
}

BthLayout write_bth(HeapWriter& heap, BthWidths widths, std::span<const Bytes> records, const BthShape& shape) {
  const std::size_t record_width = std::size_t{widths.key_size} + widths.entry_size;
  BthLayout layout;
  std::vector<Page> level;
  const std::size_t per_leaf = capacity(shape.leaf_records, record_width);
  for (std::size_t first = 0; first < records.size(); first += per_leaf) {
    Bytes page;
    const std::size_t count = std::min(per_leaf, records.size() - first);
    for (std::size_t i = first; i < first + count; ++i) {
      if (records[i].size() != record_width) throw std::invalid_argument("pst_writer: BTH record of the wrong width");
      page.insert(page.end(), records[i].begin(), records[i].end());
    }
    const Bytes key(records[first].begin(), records[first].begin() + widths.key_size);
    level.push_back(Page{heap.allocate(page), key});
  }

  auto add_level = [&](std::size_t per_page) {
    std::vector<Page> above;
    for (std::size_t first = 0; first < level.size(); first += per_page) {
      Bytes page;
      const std::size_t count = std::min(per_page, level.size() - first);
      for (std::size_t i = first; i < first + count; ++i) {
        page.insert(page.end(), level[i].first_key.begin(), level[i].first_key.end());
        append_le(page, level[i].hid);
      }
      above.push_back(Page{heap.allocate(page), level[first].first_key});
    }
    level = std::move(above);
    ++layout.index_levels;
  };
  auto record_level = [&] {
    std::vector<std::uint32_t> hids;
    for (const Page& page : level) hids.push_back(page.hid);
    layout.levels.push_back(std::move(hids));
  };

  if (!level.empty()) {
    record_level();
    const std::size_t per_index = capacity(shape.index_records, std::size_t{widths.key_size} + kChildHidSize);
    while (level.size() > 1) {
      if (per_index < 2) throw std::invalid_argument("pst_writer: index pages need room for two children");
      add_level(per_index);
      record_level();
    }
    for (unsigned extra = 0; extra < shape.extra_levels; ++extra) {
      add_level(1);
      record_level();
    }
    layout.root = level.front().hid;
  }
  layout.header = heap.allocate(make_bth_header(widths, layout.index_levels, layout.root));
  return layout;
}

}  // namespace pst_writer::ltp
