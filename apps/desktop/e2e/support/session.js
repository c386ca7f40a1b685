// What the scenarios share around a session: one launch of the shell for the length of a body,
// and a screenshot kept in the output folder.
import fs from 'node:fs';
import path from 'node:path';
import { outputDir } from './harness.js';

/** Runs `body` with a new session of `harness` (launched with `args` and `env`), then ends it. */
export async function withSession(harness, args, body, env = null) {
  const session = await harness.launch(args, env);
  try {
    return await body(session);
  } finally {
    await session.quit();
  }
}

export async function keepScreenshot(session, name) {
  fs.mkdirSync(outputDir, { recursive: true });
  fs.writeFileSync(path.join(outputDir, `${name}.png`), await session.takeScreenshot(), 'base64');
}
