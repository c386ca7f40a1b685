// resolve_named_ids.hpp - finding the property ids of the named properties item reading needs
// in the archive's named-property map.
#pragma once

#include "archive/source/named_ids.hpp"
#include "pff/named_property_map.hpp"

namespace archive {

/// Looks each field's key up in `map`; a key the map lacks leaves its field absent.
[[nodiscard]] NamedIds resolve_named_ids(const pff::NamedPropertyMap& map);

}  // namespace archive
