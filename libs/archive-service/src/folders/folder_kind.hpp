// folder_kind.hpp - what a folder holds, judged from its container class.
//
// The page picks a folder's icon by its kind; classes nobody knows are `Other`, a folder
// without a class is mail (the store's own folders often have none).
#pragma once

#include <optional>
#include <string>

#include "service/folders/folder_info.hpp"

namespace service {

/// service::folder_kind_from_class
///
/// The kind of a folder whose PR_CONTAINER_CLASS is `container_class`. The class is trimmed of
/// Unicode white space and compared in ASCII upper case; a class matches a known one when it
/// equals it or continues it after a "." (IPF.TASK.X is a task folder, IPF.TASKS is not).
/// Absent, empty, "IPF", IPF.NOTE and IPF.IMAP classes are `Mail`; unknown ones `Other`.
[[nodiscard]] FolderKind folder_kind_from_class(const std::optional<std::string>& container_class);

}  // namespace service
