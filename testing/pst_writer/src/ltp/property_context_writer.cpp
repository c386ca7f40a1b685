// property_context_writer.cpp - laying out property records and their values.
#include "pst_writer/ltp/property_context_writer.hpp"

#include <algorithm>

#include "pff/heap.hpp"
#include "pff/prop_value.hpp"
#include "value_store.hpp"

namespace pst_writer::ltp {
namespace {

constexpr std::size_t kValueSize = 4;

}  // namespace

WrittenContext PropertyContextWriter::write(ArchiveBuilder& builder, SubnodeIds& ids) const {
  HeapWriter heap(options_.client_signature.value_or(pff::kClientPropertyContext), options_.heap);
  detail::ValueStore values(heap, builder, ids, options_.max_heap_value);

  std::vector<const Property*> sorted;
  for (const Property& property : properties_) sorted.push_back(&property);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Property* a, const Property* b) { return a->id < b->id; });

  std::vector<Bytes> records;
  for (const Property* property : sorted) {
    Bytes record;
    append_le(record, property->id);
    append_le(record, property->type);
    Bytes value;
    if (const auto* verbatim = std::get_if<Verbatim>(&property->data)) {
      value = detail::fitted(verbatim->bytes, kValueSize);
    } else {
      const auto& stored = std::get<Stored>(property->data);
      if (pff::is_in_record_type(property->type)) {
        value = detail::fitted(stored.bytes, kValueSize);
      } else {
        append_le(value, values.store(stored.bytes, stored.placement));
      }
    }
    record.insert(record.end(), value.begin(), value.end());
    records.push_back(std::move(record));
  }

  const BthLayout tree = write_bth(heap, BthWidths{2, 6}, records, options_.tree);
  Bytes& header = heap.allocation(tree.header);
  if (options_.key_size) header[1] = *options_.key_size;
  if (options_.entry_size) header[2] = *options_.entry_size;
  heap.set_user_root(tree.header);

  WrittenContext written;
  written.heap = heap.build();
  if (options_.patch_heap) options_.patch_heap(written.heap, tree);
  written.bid_data = builder.add_data_blocks(written.heap.blocks);
  written.subnodes = values.take_subnodes();
  return written;
}

}  // namespace pst_writer::ltp
