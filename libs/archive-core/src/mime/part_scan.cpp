// part_scan.cpp - boundary search, 8-bit detection and depth checks over a part tree.
#include "mime/part_scan.hpp"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "archive/mime/mime_writer.hpp"

namespace archive {
namespace {

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool has_8bit(std::string_view text) {
  std::size_t at = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: a body is mostly ASCII, and is tested whole.
  for (; text.size() - at >= 16; at += 16) {
    if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at))) != 0) return true;
  }
#endif
  return std::ranges::any_of(text.substr(at), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool is_unencoded(TransferEncoding encoding) {
  return encoding == TransferEncoding::SevenBit || encoding == TransferEncoding::EightBit;
}

// Calls `for_part` on the part and every part below it, in no particular order.
template <typename ForPart>
void for_each_part(const MimePart& root, ForPart&& for_part) {
  std::vector<const MimePart*> stack{&root};
  while (!stack.empty()) {
    const MimePart* part = stack.back();
    stack.pop_back();
    for_part(*part);
    if (const auto* multipart = std::get_if<part_body::Multipart>(&part->body)) {
      for (const MimePart& child : multipart->children) stack.push_back(&child);
    } else if (const auto* embedded = std::get_if<part_body::Embedded>(&part->body)) {
      if (embedded->message) stack.push_back(&embedded->message->root);
    }
  }
}

}  // namespace

namespace detail {

void for_each_searched_text(const MimePart& part, const std::function<void(std::string_view)>& visit) {
  for_each_part(part, [&](const MimePart& node) {
    if (const auto* leaf = std::get_if<part_body::Leaf>(&node.body)) {
      visit(leaf->headers);
      const auto bytes = held_bytes(leaf->content);
      if (bytes && is_unencoded(leaf->encoding)) visit(as_text(*bytes));
    } else if (const auto* multipart = std::get_if<part_body::Multipart>(&node.body)) {
      visit(multipart->headers);
    } else if (const auto* raw = std::get_if<part_body::Raw>(&node.body)) {
      visit(raw->headers);
      visit(as_text(raw->bytes));
    } else if (const auto* embedded = std::get_if<part_body::Embedded>(&node.body)) {
      visit(embedded->headers);
      if (embedded->message) visit(embedded->message->header_block);
    }
  });
}

bool nesting_exceeds(const MimePart& root, std::size_t limit) {
  std::vector<std::pair<const MimePart*, std::size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    const auto [part, depth] = stack.back();
    stack.pop_back();
    if (depth > limit) return true;
    if (const auto* multipart = std::get_if<part_body::Multipart>(&part->body)) {
      for (const MimePart& child : multipart->children) stack.emplace_back(&child, depth + 1);
    } else if (const auto* embedded = std::get_if<part_body::Embedded>(&part->body)) {
      if (embedded->message) stack.emplace_back(&embedded->message->root, depth + 1);
    }
  }
  return false;
}

std::uint32_t next_free_boundary_counter(const MimePart& part, std::uint64_t seed, std::uint32_t counter) {
  // Every candidate boundary is the prefix followed by the counter's digits, so a candidate is
  // taken exactly when some occurrence of the prefix is followed by its digits. Each
  // occurrence rules out at most kMaxDigits - 3 counters (one per digit count from 4 up), so
  // among the next (that many x occurrences + 1) counters at least one is free.
  const std::string prefix = fmt::format("=_archive_{:016x}_", seed);
  constexpr std::size_t kMinDigits = 4;
  constexpr std::size_t kMaxDigits = 10;  // digits of the largest 32-bit counter
  constexpr std::size_t kRuledOutPerOccurrence = kMaxDigits - kMinDigits + 1;

  const auto for_each_occurrence = [&](const auto& on_tail) {
    for_each_searched_text(part, [&](std::string_view text) {
      for (std::size_t pos = text.find(prefix); pos != std::string_view::npos; pos = text.find(prefix, pos + 1)) {
        on_tail(text.substr(pos + prefix.size(), kMaxDigits));
      }
    });
  };

  std::size_t occurrences = 0;
  for_each_occurrence([&](std::string_view) { ++occurrences; });
  if (occurrences == 0) return counter + 1;

  const std::size_t window = occurrences * kRuledOutPerOccurrence + 1;
  std::vector<bool> taken(window, false);
  const auto rule_out = [&](std::uint64_t value) {
    if (value > UINT32_MAX) return;
    const auto offset = static_cast<std::uint32_t>(static_cast<std::uint32_t>(value) - counter - 1u);
    if (offset < window) taken[offset] = true;
  };
  for_each_occurrence([&](std::string_view tail) {
    std::size_t digits = 0;
    while (digits < tail.size() && tail[digits] >= '0' && tail[digits] <= '9') ++digits;
    std::uint64_t value = 0;
    for (std::size_t length = 1; length <= digits; ++length) {
      value = value * 10 + static_cast<std::uint64_t>(tail[length - 1] - '0');
      // Four digits name a counter below 10000 with its leading zeros; more digits name a
      // counter of 10000 or more only without a leading zero.
      if (length == kMinDigits || (length > kMinDigits && tail[0] != '0')) rule_out(value);
    }
  });
  std::size_t offset = 0;
  while (taken[offset]) ++offset;
  return static_cast<std::uint32_t>(counter + 1u + static_cast<std::uint32_t>(offset));
}

}  // namespace detail

bool part_needs_8bit(const MimePart& part) {
  bool needs = false;
  for_each_part(part, [&](const MimePart& node) {
    if (needs) return;
    if (const auto* leaf = std::get_if<part_body::Leaf>(&node.body)) {
      const auto bytes = held_bytes(leaf->content);
      needs = bytes && is_unencoded(leaf->encoding) && has_8bit(as_text(*bytes));
    } else if (const auto* raw = std::get_if<part_body::Raw>(&node.body)) {
      needs = has_8bit(raw->headers) || has_8bit(as_text(raw->bytes));  // stored headers may be 8-bit
    } else if (const auto* embedded = std::get_if<part_body::Embedded>(&node.body)) {
      needs = embedded->message && has_8bit(embedded->message->header_block);
    }
  });
  return needs;
}

bool part_contains_boundary(const MimePart& part, std::string_view boundary) {
  bool found = false;
  detail::for_each_searched_text(part, [&](std::string_view text) {
    if (!found && text.find(boundary) != std::string_view::npos) found = true;
  });
  return found;
}

std::string format_boundary(std::uint64_t seed, std::uint32_t counter) {
  return fmt::format("=_archive_{:016x}_{:04}", seed, counter);
}

}  // namespace archive
