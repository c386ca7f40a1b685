// context_images.hpp - property and table contexts built straight into heap block bytes,
// without an ArchiveBuilder, for writers that stream blocks to a file themselves.
//
// Values are placed by the caller: kept in the record, allocated in the heap, or named by a
// subnode id the caller stores. Each context must fit one heap block (std::length_error else),
// which is all the streamed writer's small objects need.
//
//   PcImage pc;
//   pc.text(0x0037, "Subject").int32(0x0E07, 1).subnode(0x1000, pff::ptype::kString, body_nid);
//   const Bytes block = pc.build();
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pst_writer/bytes.hpp"
#include "pst_writer/ltp/table_context_writer.hpp"

namespace pst_writer::messaging::detail {

class PcImage {
 public:
  PcImage& int32(std::uint16_t id, std::int32_t value);
  PcImage& boolean(std::uint16_t id, bool value);
  /// A Unicode string, stored in the heap.
  PcImage& text(std::uint16_t id, std::string_view utf8);
  /// Any by-reference type whose bytes go into the heap.
  PcImage& heap(std::uint16_t id, std::uint16_t type, Bytes bytes);
  /// A value kept in subnode `nid` of the object.
  PcImage& subnode(std::uint16_t id, std::uint16_t type, std::uint32_t nid);

  /// The one heap block. REQUIRES: distinct ids; the values fit one block.
  [[nodiscard]] Bytes build() const;

 private:
  struct Entry {
    std::uint16_t id;
    std::uint16_t type;
    bool in_heap;
    std::uint32_t value;  // the record's value when not in the heap
    Bytes bytes;
  };
  std::vector<Entry> entries_;
};

/// A table context whose rows and values all fit its one heap block. Cells are the natural
/// bytes of each column's value (UTF-16LE for strings), by column position; an empty optional
/// leaves the cell unset.
class TcImage {
 public:
  explicit TcImage(ltp::TcLayout layout) : layout_(std::move(layout)) {}
  void add_row(std::uint32_t row_id, std::vector<std::optional<Bytes>> cells);
  [[nodiscard]] Bytes build() const;

 private:
  struct Row {
    std::uint32_t id;
    std::vector<std::optional<Bytes>> cells;
  };
  ltp::TcLayout layout_;
  std::vector<Row> rows_;
};

}  // namespace pst_writer::messaging::detail
