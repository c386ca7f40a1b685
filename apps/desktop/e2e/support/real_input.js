// Real clicks and key presses on the harness's display, through X's test extension: they reach
// the window the way a user's do, unlike a WebDriver session's, which go to the page directly and
// never come back to the window (so the window's own handling of them cannot be seen that way).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { shellBinary } from './harness.js';

// The tool sits in the same build as the shell.
export const inputTool = path.resolve(path.dirname(shellBinary), '../../testing/x_input');
export const canSendRealInput = fs.existsSync(inputTool);

function run(harness, args) {
  const done = spawnSync(inputTool, args, { env: { ...process.env, DISPLAY: harness.display }, encoding: 'utf8',
    timeout: 10000 });
  assert.equal(done.status, 0, done.stderr);
}

/** The screen position of the top-level window named `name`. */
function windowOrigin(harness, name) {
  const info = spawnSync('xwininfo', ['-display', harness.display, '-name', name], { encoding: 'utf8', timeout: 5000 });
  const x = /Absolute upper-left X:\s+(-?\d+)/.exec(info.stdout ?? '');
  const y = /Absolute upper-left Y:\s+(-?\d+)/.exec(info.stdout ?? '');
  assert.ok(x && y, `no window named ${name}: ${info.stderr}`);
  return { x: Number(x[1]), y: Number(y[1]) };
}

/**
 * A left click at the centre of `selector`'s first match inside the body frame, or at `offset`
 * from its left edge when given. The window is found by its title.
 */
export async function clickInBody(harness, session, windowName, selector, offset = null) {
  const at = await session.executeScript(`
    const frame = document.querySelector('iframe.body-frame');
    const target = frame.contentDocument.querySelector(arguments[0]);
    const outer = frame.getBoundingClientRect();
    const inner = target.getBoundingClientRect();
    const dx = arguments[1] === null ? inner.width / 2 : arguments[1];
    return { x: Math.round(outer.x + inner.x + dx), y: Math.round(outer.y + inner.y + inner.height / 2) };`,
  selector, offset);
  const origin = windowOrigin(harness, windowName);
  run(harness, ['click', String(origin.x + at.x), String(origin.y + at.y)]);
}

/** Presses each chord in turn: "ctrl+f", "Escape" (X key names). */
export function pressKeys(harness, ...chords) {
  run(harness, ['key', ...chords]);
}
