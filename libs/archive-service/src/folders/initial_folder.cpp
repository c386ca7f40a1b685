// initial_folder.cpp - inbox names and the choice of the first folder shown.
#include "initial_folder.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "text/lower_case.hpp"

namespace service {
namespace {

// Lower case, as full lower-casing leaves them.
constexpr std::array<std::string_view, 13> kInboxNames = {
    "inbox",
    "inkorgen",
    "odebrane",
    "\u6536\u4EF6\u7BB1",  // 收件箱
    "postvak in",
    "posteingang",
    "ulazna po\u0161ta",
    "posta in arrivo",
    "\u53D7\u4FE1\u30C8\u30EC\u30A4",  // 受信トレイ
    "caixa de entrada",
    "doru\u010Den\u00E1 po\u0161ta",
    "bandeja de entrada",
    "bo\u00EEte de r\u00E9ception",
};

}  // namespace

bool is_inbox_name(std::string_view name) {
  // The whole name must match: "INBOX" is found as "inbox", "Inbox 2" is not.
  const std::string lowered = text::full_lower_case(name);
  return std::ranges::find(kInboxNames, std::string_view(lowered)) != kInboxNames.end();
}

// One pass suffices: an inbox with items returns at once, while the fallback waits in
// `first_with_items`. With Drafts (3 items), Inbox (0) and Posteingang (5), Posteingang wins;
// without it, Drafts.
std::optional<std::uint32_t> choose_initial_folder(std::span<const std::uint32_t> visit_order,
                                                   const FolderIndex& folder_index) {
  std::optional<std::uint32_t> first_with_items;
  for (const std::uint32_t nid : visit_order) {
    const auto found = folder_index.find(nid);
    // Tested before the name, so an empty inbox neither wins nor ends the search.
    if (found == folder_index.end() || found->second.item_count == 0) continue;
    if (is_inbox_name(found->second.name)) return nid;
    // Set once, so later folders cannot displace the earliest in tree order.
    if (!first_with_items) first_with_items = nid;
  }
  return first_with_items;
}

}  // namespace service
