// part_scan.hpp - walks over a part tree that the writer needs before it writes.
//
// All walks keep their own stack, so they are safe on a tree of any depth. The text a
// boundary could collide with is the part's header texts and its bodies written unencoded;
// base64, quoted-printable and streamed bodies cannot hold a boundary line.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "archive/mime/mime_part.hpp"

namespace archive::detail {

/// Calls `visit` with every text of the part in which a boundary could occur.
void for_each_searched_text(const MimePart& part, const std::function<void(std::string_view)>& visit);

/// Whether the part tree is nested more than `limit` levels deep (the part itself is level 1).
[[nodiscard]] bool nesting_exceeds(const MimePart& part, std::size_t limit);

/// The first counter after `counter` (wrapping like the 32-bit counter) whose boundary occurs
/// nowhere in the part: the result of trying counter + 1, counter + 2, ... in turn, found in
/// one pass over the part's text however many candidates the text holds.
[[nodiscard]] std::uint32_t next_free_boundary_counter(const MimePart& part, std::uint64_t seed, std::uint32_t counter);

}  // namespace archive::detail
