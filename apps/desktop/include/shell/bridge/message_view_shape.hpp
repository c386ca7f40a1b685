// message_view_shape.hpp - the reply of get_message: one item's full view as the reading pane
// reads it.
//
// The same writing rules as every reply (fixed key order, null for an absent value, [] for an
// empty list, unsigned decimal counts, strings escaped once on their way into the buffer), plus
// the two numbers of their own: `defaultBody` is signed (-1 with no body), and a task's
// `percentComplete` is the one fractional number.
//
// The scale of `percentComplete`: items store the task's completion as a fraction from 0.0 to
// 1.0, while the key's name and the reading pane (which rounds it and appends "%") read a
// percentage from 0 to 100. The scaling is done once, here: the stored fraction is multiplied by
// 100 on its way to the page, so a half-done task writes 50.0 and the page shows "50%". The page
// never scales it again. The number is written in the shortest form that reads back as the same
// double, with ".0" on a whole value (50.0, 0.0, 12.5); a value that is not finite, before or
// after scaling, is written as null.
//
//   auto view = svc.get_message(id, embedded_path);
//   if (view) reply(shell::write_message_view(*view));
#pragma once

#include <string>

#include "service/view/message_view.hpp"

namespace shell {

/// Multiplies a stored completion fraction into the percentage the page shows.
inline constexpr double kPercentPerFraction = 100.0;

/// {"id":…,"embeddedPath":[…],"kind":…,"kindLabel":…,"messageClass":…,"folderPath":[…],
/// "subject":…,"from":…,"onBehalfOf":…,"to":[…],"cc":[…],"bcc":[…],"sentAt":…,"receivedAt":…,
/// "bodies":[…],"defaultBody":…,"attachments":[…],"details":…,"warnings":[…]}
[[nodiscard]] std::string write_message_view(const service::MessageView& view);

}  // namespace shell
