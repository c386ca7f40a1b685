// archive_shapes.hpp - the replies of open_archive, list_messages, search and index_status.
//
// Each function writes one value of the service as the compact JSON text the page reads: keys in
// a fixed order, an absent value as null (never a missing key), empty lists as [], counts as
// unsigned decimal digits, enumerations by their wire spellings, dates and ids copied as the
// service formed them. Writing goes into memory and cannot fail, so the functions return the
// text itself. The folder tree is written depth first without recursion.
//
//   auto page = svc.list_messages(folder_id, offset, limit);
//   if (page) reply(shell::write_message_page(*page));
#pragma once

#include <string>

#include "service/listing/message_page.hpp"
#include "service/search/index_status.hpp"
#include "service/search/search_result.hpp"
#include "service/session/archive_summary.hpp"

namespace shell {

/// {"archive":{path,fileName,sizeBytes,formatLabel,supportLevel,folderCount,itemCount,
/// hiddenItemCount,warnings,openedInMs},"folders":[{id,name,path,kind,itemCount,children}…],
/// "initialFolderId":…}
[[nodiscard]] std::string write_opened_archive(const service::OpenedArchive& opened);

/// {"folderId":…,"total":…,"offset":…,"rows":[{id,folderId,kind,subject,from,date,
/// hasAttachments,sizeBytes}…]}
[[nodiscard]] std::string write_message_page(const service::MessagePage& page);

/// {"query":…,"parsed":{text,from,to,subject,folder,after,before,hasAttachment},"rows":[the eight
/// row keys, then folderPath…],"total":…,"tookMs":…,"index":{…}}
[[nodiscard]] std::string write_search_result(const service::SearchResult& result);

/// {"state":…,"indexed":…,"total":…,"attachments":…,"elapsedMs":…,"error":…}: the reply of
/// index_status and the payload of "index-progress".
[[nodiscard]] std::string write_index_status(const service::IndexStatus& status);

}  // namespace shell
