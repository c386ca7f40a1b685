// Reads an archive through the shell's bridge alone, without the page: every folder and every
// item's view, so that a test can pick the items it needs from a real sample instead of pinning
// what the sample holds.
import { invoke } from './harness.js';

function flatten(folders, out = []) {
  for (const folder of folders ?? []) {
    out.push(folder);
    flatten(folder.children, out);
  }
  return out;
}

async function must(session, command, args) {
  const answer = await invoke(session, command, args);
  if (!answer.ok) throw new Error(`${command} failed: ${JSON.stringify(answer.error)}`);
  return answer.value;
}

/** [{folder, row, view}] for every item of the archive at `path`, at most `limit` of them. */
export async function surveyArchive(session, path, limit = 2000) {
  const opened = await must(session, 'open_archive', { path });
  const found = [];
  for (const folder of flatten(opened.folders)) {
    for (let offset = 0; offset < folder.itemCount && found.length < limit; offset += 200) {
      const page = await must(session, 'list_messages', { folderId: folder.id, offset, limit: 200 });
      for (const row of page.rows) {
        const view = await must(session, 'get_message', { id: row.id, embeddedPath: [] });
        found.push({ folder, row, view });
      }
      if (page.rows.length === 0) break;
    }
  }
  await must(session, 'close_archive');
  return found;
}
