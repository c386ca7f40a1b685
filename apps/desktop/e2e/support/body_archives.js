// Archives for the body-frame and open scenarios, written with the build's archive tool: one item
// per HTML body in an inbox, or a long synthetic folder.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { shellBinary } from './harness.js';

// The archive writer sits in the same build as the shell.
export const archiveTool = path.resolve(path.dirname(shellBinary), '../../testing/e2e_archive');

function runTool(args) {
  const run = spawnSync(archiveTool, args, { encoding: 'utf8', timeout: 120000 });
  assert.equal(run.status, 0, run.stderr);
  return Number(run.stdout.trim());
}

/** An archive of one item per [subject, html] record (after the tool's own first item). */
export function writeHtmlArchive(folder, name, records) {
  const file = path.join(folder, `${name}.records`);
  const parts = records.flatMap(([subject, html]) => [Buffer.from(subject), Buffer.from([0]), Buffer.from(html),
    Buffer.from([0])]);
  fs.writeFileSync(file, Buffer.concat(parts));
  const archive = path.join(folder, `${name}.pst`);
  assert.equal(runTool(['html', archive, file]), records.length + 1);
  return archive;
}

/** An archive of `count` plain items in one folder "Folder 0". */
export function writeSyntheticArchive(folder, name, count) {
  const archive = path.join(folder, `${name}.pst`);
  assert.equal(runTool(['synthetic', archive, String(count)]), count);
  return archive;
}
