// item_properties.cpp - an item's own properties over the reader's property context.
#include "archive/source/item_properties.hpp"

#include "pff/property_context.hpp"

namespace archive {

// Reads one item's properties by forwarding to a property context it owns through a unique_ptr. A
// moved-from object holds no context, so it must not be read again.
ItemProperties::ItemProperties(pff::PropertyContext properties)
    : properties_(std::make_unique<pff::PropertyContext>(std::move(properties))) {}
ItemProperties::ItemProperties(ItemProperties&&) noexcept = default;
ItemProperties& ItemProperties::operator=(ItemProperties&&) noexcept = default;
// Defaulted here, where the property context header is included, because destroying the unique_ptr
// needs the complete type.
ItemProperties::~ItemProperties() = default;

std::optional<std::string> ItemProperties::text(std::uint16_t id) const { return properties_->text(id); }

std::optional<std::int64_t> ItemProperties::integer(std::uint16_t id) const { return properties_->integer(id); }

std::optional<std::uint64_t> ItemProperties::time(std::uint16_t id) const { return properties_->time(id); }

std::optional<bool> ItemProperties::boolean(std::uint16_t id) const { return properties_->get_bool(id); }

// Reports a size only for a value held as Deferred. A missing property and one whose value is held
// any other way both give nullopt.
std::optional<std::uint64_t> ItemProperties::deferred_size(std::uint16_t id) const {
  const pff::PropValue* value = properties_->find(id);
  if (value == nullptr) return std::nullopt;
  if (const auto* deferred = value->get_if<pff::PropValue::Deferred>()) return deferred->size;
  return std::nullopt;
}

}  // namespace archive
