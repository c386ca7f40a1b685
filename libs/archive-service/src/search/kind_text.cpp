// kind_text.cpp - the item kind of a stored kind text.
#include "search/kind_text.hpp"

#include <array>

namespace service {

// Inverts the kind-to-text mapping by comparing the input with the text of each listed kind in
// turn, so a kind left out of the list would read back as Other.
archive::ItemKind item_kind_from_text(std::string_view text) noexcept {
  using archive::ItemKind;
  constexpr std::array kKinds{
      ItemKind::Email, ItemKind::Meeting, ItemKind::Appointment, ItemKind::Contact, ItemKind::DistributionList,
      ItemKind::Task,  ItemKind::Note,    ItemKind::Journal,     ItemKind::Report,  ItemKind::Other};
  for (const ItemKind kind : kKinds) {
    if (archive::item_kind_text(kind) == text) return kind;
  }
  return ItemKind::Other;
}

}  // namespace service
