// One shell session around a scenario, closed however the scenario ends, and the screenshot each
// scenario keeps in the output folder.
import fs from 'node:fs';
import path from 'node:path';
import { outputDir } from './harness.js';

/** Runs `body(session)` in a new session launched with `args` and `env`, and quits it after. */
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
