// save_shapes.hpp - the replies of save_attachment and export_message_eml.
//
//   auto saved = svc.save_attachment(id, embedded_path, index, destination);
//   if (saved) reply(shell::write_saved_attachment(*saved));
#pragma once

#include <string>

#include "service/save/saved_attachment.hpp"
#include "service/save/saved_eml.hpp"

namespace shell {

/// {"path":…,"bytes":…,"sha256":…}
[[nodiscard]] std::string write_saved_attachment(const service::SavedAttachment& saved);

/// {"path":…,"bytes":…,"status":…,"attachments":{exact,converted,preservedRaw,unsupported,
/// failed},"notes":[…]}
[[nodiscard]] std::string write_saved_eml(const service::SavedEml& saved);

}  // namespace shell
