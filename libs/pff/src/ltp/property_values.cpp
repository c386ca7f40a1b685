// property_values.cpp - building the sorted array and looking ids up in it.
#include "pff/property_values.hpp"

#include <algorithm>

namespace pff {
namespace {

bool id_below(const PropertyValues::value_type& value, std::uint16_t id) { return value.first < id; }

/// Twice as many values as there are ids: past that, a collector keeps each id's last value only.
constexpr std::size_t kCompactAt = std::size_t{2} << 16;
/// Objects hold a few dozen values; room for more than this is made as they come.
constexpr std::size_t kMostReserved = 256;

}  // namespace

PropertyValues::PropertyValues(std::initializer_list<std::pair<const std::uint16_t, PropValue>> values) {
  values_.reserve(values.size());
  for (const auto& [id, value] : values) {
    const auto at = std::lower_bound(values_.begin(), values_.end(), id, id_below);
    if (at == values_.end() || at->first != id) values_.emplace(at, id, value);
  }
}

void PropertyValues::sort_keeping_last(std::vector<value_type>& values) {
  std::stable_sort(values.begin(), values.end(),
                   [](const value_type& a, const value_type& b) { return a.first < b.first; });
  std::size_t kept = 0;
  for (value_type& value : values) {
    if (kept > 0 && values[kept - 1].first == value.first) {
      values[kept - 1].second = std::move(value.second);  // the later of the two
    } else {
      if (&values[kept] != &value) values[kept] = std::move(value);
      ++kept;
    }
  }
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(kept), values.end());
}

void PropertyValues::Collector::reserve(std::size_t count) { values_.reserve(std::min(count, kMostReserved)); }

void PropertyValues::reserve(std::size_t count) { values_.reserve(std::min(count, kMostReserved)); }

void PropertyValues::Collector::add(std::uint16_t id, PropValue value) {
  if (!values_.empty() && values_.back().first >= id) ascending_ = false;
  values_.emplace_back(id, std::move(value));
  if (!ascending_ && values_.size() >= kCompactAt) sort_keeping_last(values_);
}

PropertyValues PropertyValues::Collector::finish() && {
  if (!ascending_) sort_keeping_last(values_);
  PropertyValues sorted;
  sorted.values_ = std::move(values_);
  return sorted;
}

void PropertyValues::insert_or_assign(std::uint16_t id, PropValue value) {
  if (values_.empty() || values_.back().first < id) {
    values_.emplace_back(id, std::move(value));
    return;
  }
  const auto at = std::lower_bound(values_.begin(), values_.end(), id, id_below);
  if (at != values_.end() && at->first == id) {
    at->second = std::move(value);
  } else {
    values_.emplace(at, id, std::move(value));
  }
}

const PropValue* PropertyValues::find(std::uint16_t id) const noexcept {
  const auto at = std::lower_bound(values_.begin(), values_.end(), id, id_below);
  return at != values_.end() && at->first == id ? &at->second : nullptr;
}

}  // namespace pff
