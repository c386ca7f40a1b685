// heap_value.hpp - a by-reference value stored in the context's own heap, copied within the
// read's budget (property contexts and table cells share it).
#pragma once

#include <cstdint>
#include <vector>

#include "pff/heap.hpp"
#include "pff/prop_value.hpp"
#include "pff/read_budget.hpp"

namespace pff::detail {

/// The value of type `type` in heap allocation `hid`: Unreadable when the allocation cannot be
/// found or the budget refuses its copy.
[[nodiscard]] inline PropValue heap_value(const Heap& heap, std::uint32_t hid, std::uint16_t type, ReadBudget& budget) {
  auto bytes = heap.get(hid);
  if (!bytes) return {PropValue::Unreadable{std::move(bytes.error().text)}};
  if (!budget.take(bytes->size())) return {PropValue::Unreadable{budget.refusal_text(bytes->size())}};
  return PropValue::from_view(type, *bytes);
}

}  // namespace pff::detail
