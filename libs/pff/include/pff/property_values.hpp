// property_values.hpp - an object's property values by id, in one array in ascending id order.
//
// A property context or table row holds a few dozen values, added once in (nearly always) id
// order and looked up many times: one array searched by halves serves that with one allocation
// in all rather than one for each value, and keeps the values next to each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "pff/prop_value.hpp"

namespace pff {

class PropertyValues {
 public:
  using value_type = std::pair<std::uint16_t, PropValue>;
  using const_iterator = std::vector<value_type>::const_iterator;
  using iterator = const_iterator;  // ids stay as stored: the order depends on them

  PropertyValues() = default;
  /// As a map is built from a list: of an id listed twice, the first value is kept.
  PropertyValues(std::initializer_list<std::pair<const std::uint16_t, PropValue>> values);
  /// Gathers values in any order, as a crafted object may store them; of an id given twice,
  /// the last value is kept, as one `insert_or_assign` after another would. The time grows as
  /// n log n at worst, and it never holds more than twice as many values as there are ids.
  class Collector {
   public:
    /// Room for the values of an object that stores `count` of them, within a bound: a crafted
    /// count takes no more room than its values do as they come.
    void reserve(std::size_t count);
    void add(std::uint16_t id, PropValue value);
    [[nodiscard]] PropertyValues finish() &&;

   private:
    std::vector<value_type> values_;
    bool ascending_ = true;  // every id above the one before: nothing to sort
  };

  /// Sets the value of `id`, adding it when absent: at once when `id` is above every id held,
  /// otherwise by moving the values above it.
  void insert_or_assign(std::uint16_t id, PropValue value);
  /// The same room as `Collector::reserve`, for values set one by one.
  void reserve(std::size_t count);
  [[nodiscard]] const PropValue* find(std::uint16_t id) const noexcept;
  [[nodiscard]] PropValue* find(std::uint16_t id) noexcept {
    return const_cast<PropValue*>(static_cast<const PropertyValues&>(*this).find(id));
  }

  [[nodiscard]] const_iterator begin() const noexcept { return values_.begin(); }
  [[nodiscard]] const_iterator end() const noexcept { return values_.end(); }
  [[nodiscard]] std::size_t size() const noexcept { return values_.size(); }
  [[nodiscard]] bool empty() const noexcept { return values_.empty(); }

  friend bool operator==(const PropertyValues&, const PropertyValues&) = default;

 private:
  /// Sorts `values` by id, keeping each id's last value.
  static void sort_keeping_last(std::vector<value_type>& values);

  std::vector<value_type> values_;
};

}  // namespace pff
