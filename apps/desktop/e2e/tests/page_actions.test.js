// The reading pane's actions, the modal dialogs' keyboard and wide bodies in the real window:
// a view's buttons act on that view while the next one loads (held back by the shell's view
// delay under automation), Tab stays inside the export dialog, and a body wider than the pane
// can be scrolled to its right edge. Saved files are read back with Python.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { eventually, shellBinary, startHarness } from '../support/harness.js';
import { keepScreenshot, withSession as withHarnessSession } from '../support/session.js';

const builtPage = path.join(path.dirname(new URL(import.meta.url).pathname), '../../ui/dist/index.html');
const archiveTool = path.resolve(path.dirname(shellBinary), '../../testing/e2e_archive');
const canBuild = fs.existsSync(builtPage) && fs.existsSync(archiveTool);
// The attachment of the archive writer's first item, "With an attachment".
const attachmentBytes = Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 7) % 251));
const kViewDelayMs = 4000;

let harness;

before(async () => {
  harness = await startHarness();
}, { timeout: 120000 });

after(async () => {
  await harness?.stop();
}, { timeout: 60000 });

const withSession = (args, body, env = null) => withHarnessSession(harness, args, body, env);

/** An archive of the writer's item with an attachment followed by one item per [subject, html]. */
function writeArchive(name, records) {
  const archive = path.join(harness.home, `${name}.pst`);
  const recordsFile = path.join(harness.home, `${name}.records`);
  fs.writeFileSync(recordsFile, Buffer.concat(records.flatMap(([subject, html]) =>
    [Buffer.from(subject), Buffer.from([0]), Buffer.from(html), Buffer.from([0])])));
  const run = spawnSync(archiveTool, ['html', archive, recordsFile], { encoding: 'utf8', timeout: 120000 });
  assert.equal(run.status, 0, run.stderr);
  assert.equal(Number(run.stdout.trim()), records.length + 1);
  return archive;
}

function sha256File(file) {
  const run = spawnSync('python3', ['-c', `import hashlib, sys
print(hashlib.sha256(open(sys.argv[1], 'rb').read()).hexdigest())`, file], { encoding: 'utf8', timeout: 60000 });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trim();
}

const shownSubject = (session) => session.executeScript(
  `return document.getElementById('item-subject')?.textContent ?? null`);

/** Selects the Inbox, waits for its rows and clicks the one whose text holds `subject`. */
async function clickRow(session, subject) {
  const inbox = await eventually(() => session.executeScript(`
    return [...document.querySelectorAll('[role="treeitem"]')]
      .find((r) => r.querySelector('.tree-name')?.textContent === 'Inbox') ?? null;`), 20000, 'the Inbox');
  if ((await inbox.getAttribute('aria-selected')) !== 'true') await inbox.click();
  const row = await eventually(() => session.executeScript(`
    return [...document.querySelectorAll('[data-testid="message-row"]')]
      .find((r) => r.querySelector('.row-content') !== null && r.textContent.includes(arguments[0])) ?? null;`,
  subject), 20000, `the row of ${subject}`);
  await row.click();
}

const toastTexts = (session) => session.executeScript(
  `return [...document.querySelectorAll('[data-testid="toast"]')].map((t) => t.textContent)`);

test('the shown view\'s Save saves its own attachment while the next item loads', { skip: !canBuild },
  async () => {
    const archive = writeArchive('actions', [['Plain next', '<p>The next item.</p>']]);
    const answer = path.join(harness.home, 'saved-while-loading');
    await withSession([archive], async (session) => {
      await clickRow(session, 'With an attachment');
      await eventually(async () => (await shownSubject(session)) === 'With an attachment',
        kViewDelayMs + 20000, 'the first view');
      await clickRow(session, 'Plain next');
      // The first view stays on display, marked busy, while the next one is held back.
      const save = await session.findElement(By.css('button[aria-label="Save notes.bin"]'));
      await save.click();
      assert.equal(await shownSubject(session), 'With an attachment', 'the save was pressed on the first view');
      assert.equal(await session.executeScript(`return document.querySelector('article.item-view').getAttribute('aria-busy')`),
        'true');
      await eventually(async () => (await toastTexts(session)).some((t) => t.includes('Attachment saved')),
        20000, 'the saved toast');
      assert.equal(sha256File(answer), crypto.createHash('sha256').update(attachmentBytes).digest('hex'));
      await eventually(async () => (await shownSubject(session)) === 'Plain next', kViewDelayMs + 20000,
        'the next view');
      assert.deepEqual((await toastTexts(session)).filter((t) => !t.includes('Attachment saved')), []);
      await keepScreenshot(session, 'actions-saved-while-loading');
    }, { QUILLMERE_E2E_SAVE_PATH: answer, QUILLMERE_E2E_VIEW_DELAY_MS: String(kViewDelayMs) });
  });

test('Tab and Shift+Tab cycle inside the export dialog', { skip: !canBuild }, async () => {
  const archive = writeArchive('dialog', []);
  await withSession([archive], async (session) => {
    const open = await eventually(() => session.executeScript(`
      return [...document.querySelectorAll('button')].find((b) => b.textContent.startsWith('Export all')) ?? null;`),
    20000, 'the summary bar');
    await open.click();
    await eventually(() => session.executeScript(
      `return document.activeElement?.textContent === 'Choose folder…'`), 10000, 'the focus in the dialog');
    const focused = () => session.executeScript(`
      const el = document.activeElement;
      return { inDialog: el.closest('[role="dialog"]') !== null,
               name: el.getAttribute('aria-label') ?? el.closest('label, button')?.textContent ?? el.tagName };`);
    const press = async (keys) => {
      await session.actions().sendKeys(...keys).perform();
      return focused();
    };
    const forwards = [];
    for (let i = 0; i < 12; i += 1) forwards.push(await press([Key.TAB]));
    const backwards = [];
    for (let i = 0; i < 12; i += 1) {
      await session.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
      backwards.push(await focused());
    }
    for (const stop of [...forwards, ...backwards]) assert.equal(stop.inDialog, true, `focus left the dialog: ${stop.name}`);
    // The stops come round again: the walk cycles instead of running out of the dialog.
    const names = forwards.map((stop) => stop.name);
    const period = names.indexOf(names[0], 1);
    assert.ok(period > 1, `the Tab stops repeat: ${names.join(' | ')}`);
    assert.deepEqual(names.slice(period, 2 * period), names.slice(0, period));
    assert.ok(names.includes('Choose folder…') && names.includes('Cancel'));
    const back = backwards.map((stop) => stop.name);
    assert.deepEqual(new Set(back), new Set(names.slice(0, period)));
    await keepScreenshot(session, 'actions-dialog-focus');
  });
});

test('a body wider than the reading pane scrolls to its right edge; the frame keeps its height rule',
  { skip: !canBuild }, async () => {
    const wide = '<div style="width:1600px"><p>Wide newsletter, left edge.</p>' +
      '<p style="text-align:right"><b>Right edge</b></p></div>';
    const archive = writeArchive('wide', [['Wide newsletter', wide]]);
    await withSession([archive], async (session) => {
      await clickRow(session, 'Wide newsletter');
      const frame = await eventually(async () => {
        const found = await session.findElements(By.css('iframe[title="Message body"]'));
        if (!found.length) return null;
        const ready = await session.executeScript(
          `return arguments[0].contentDocument?.body?.textContent.includes('Right edge') ?? false`, found[0]);
        return ready ? found[0] : null;
      }, 20000, 'the wide body');
      // The frame shows all of its content, as wide as it is tall: nothing scrolls inside it.
      const inside = await eventually(() => session.executeScript(`
        const root = arguments[0].contentDocument.scrollingElement;
        return root.scrollWidth - root.clientWidth === 0 ? { width: root.scrollWidth } : null;`, frame),
      10000, 'the frame not scrolling sideways inside itself');
      assert.ok(inside.width >= 1600, `the frame is as wide as its content (${inside.width} px)`);
      // The user turns the wheel sideways over the body; the pane brings the right edge into view.
      // The widened frame reaches WebKit's scrolling state a rendering update or more after the
      // page's own layout: a wheel that comes sooner latches onto the frame, which cannot scroll,
      // and WebKit's driver then delivers no further wheel to that window. So the turn waits for
      // two frames and a second after the frame has settled, as a person's would.
      await session.executeAsyncScript(`const done = arguments[arguments.length - 1];
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 1000)));`);
      const where = () => session.executeScript(`
        const frame = arguments[0];
        const doc = frame.contentDocument;
        const pane = document.querySelector('[aria-label="Reading pane"]').getBoundingClientRect();
        const edge = [...doc.querySelectorAll('b')].find((b) => b.textContent === 'Right edge').getBoundingClientRect();
        const box = frame.getBoundingClientRect();
        const right = box.left + frame.clientLeft + edge.right;
        const inner = Math.max(doc.documentElement.scrollHeight, doc.body.scrollHeight);
        return { inView: right <= pane.right + 1 && right > pane.left,
                 right, pane: [pane.left, pane.right], height: box.height, inner };`, frame);
      await session.actions().scroll(0, 0, 3000, 0, frame).perform();
      let last = null;
      let seen = null;
      const end = Date.now() + 10000;
      while (!seen && Date.now() < end) {
        last = await where();
        if (last.inView) seen = last;
        else await new Promise((resolve) => setTimeout(resolve, 100));
      }
      assert.ok(seen, `the right edge of the body came into view: ${JSON.stringify(last)}`);
      assert.equal(seen.height, seen.inner + 2, 'the frame is as tall as its content and its border');
      // The wheel scrolls smoothly: let it come to rest before the picture.
      await new Promise((resolve) => setTimeout(resolve, 1000));
      await keepScreenshot(session, 'actions-wide-body');
    });
  });
