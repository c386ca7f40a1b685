// The message body frame and the open archive in the real window: a link followed inside a body
// (which runs no script) asks first and reaches the opener, the window's keys work with focus in
// a body, an open overtaken by a newer one never takes effect after it, a cut archive says so in
// the summary bar, and no frame but the page's own gets an answer from the bridge.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { archiveTool, writeHtmlArchive, writeSyntheticArchive } from '../support/body_archives.js';
import { canSendRealInput, clickInBody, pressKeys } from '../support/real_input.js';
import { eventually, invoke, openedLocations, startHarness } from '../support/harness.js';
import { keepScreenshot, withSession as withSessionOf } from '../support/session.js';

const builtPage = path.join(path.dirname(new URL(import.meta.url).pathname), '../../ui/dist/index.html');
const canRun = fs.existsSync(builtPage) && fs.existsSync(archiveTool);
const canClick = canRun && canSendRealInput;
const smallTitle = 'small.pst — Quillmere';

const registerUrl = 'https://example.com/register?from=newsletter';
const newsletter = [
  'Newsletter',
  `<h1>Spring news</h1><p>Our spring programme is out.</p><p><a href="${registerUrl}">Register now</a></p>`,
];

let harness;
let small;

before(async () => {
  harness = await startHarness();
  if (canRun) small = writeHtmlArchive(harness.home, 'small', [newsletter]);
});

after(async () => {
  await harness?.stop();
});

const withSession = (args, body, env = null) => withSessionOf(harness, args, body, env);

const textOf = (session, element) => session.executeScript('return arguments[0].textContent', element);

/** Waits for the folder tree and clicks the folder named `name`. */
async function openFolder(session, name) {
  const row = await eventually(() => session.executeScript(`
    return [...document.querySelectorAll('[role="treeitem"]')]
      .find((r) => r.querySelector('.tree-name')?.textContent === arguments[0]) ?? null;`, name), 20000, name);
  await row.click();
}

/** Clicks the list row showing `subject` and waits for its view and its body frame's document. */
async function showItem(session, subject) {
  const row = await eventually(async () => {
    for (const candidate of await session.findElements(By.css('[data-testid="message-row"]'))) {
      if ((await textOf(session, candidate)).includes(subject)) return candidate;
    }
    return null;
  }, 15000, `a row showing ${subject}`);
  await row.click();
  return eventually(() => session.executeScript(`
    const frame = document.querySelector('iframe.body-frame');
    const doc = frame && frame.contentDocument;
    return doc && doc.body && doc.body.textContent.includes('spring programme') ? frame : null;`), 15000, 'the body frame');
}

test('a link clicked in a body asks first, and confirming hands it to the opener', { skip: !canClick }, async () => {
  const before = openedLocations(harness.home).length;
  await withSession([small], async (session) => {
    await openFolder(session, 'Inbox');
    await showItem(session, 'Newsletter');
    await clickInBody(harness, session, smallTitle, 'a');

    const dialog = await eventually(() => session.findElements(By.css('[role="alertdialog"]')).then((d) => d[0]),
      10000, 'the leaving dialog');
    assert.match(await textOf(session, dialog), /This link opens in your web browser\. Check the address before continuing:/);
    assert.equal(await textOf(session, await session.findElement(By.css('[data-testid="leave-url"]'))), registerUrl);
    const frameAt = await session.executeScript(`return document.querySelector('iframe.body-frame').contentDocument.URL`);
    assert.equal(frameAt, 'about:srcdoc', 'the frame itself went nowhere');
    const dialogs = await session.findElements(By.css('[role="alertdialog"]'));
    assert.equal(dialogs.length, 1, 'one question for one click');
    await keepScreenshot(session, 'body-link-dialog');

    await session.findElement(By.xpath('//button[normalize-space()="Open in browser"]')).click();
    const opened = await eventually(() => openedLocations(harness.home).slice(before), 10000, 'the opener');
    assert.deepEqual(opened, [registerUrl]);
  });
});

test('Ctrl+F and Esc work after a click into a body', { skip: !canClick }, async () => {
  // Each key after its own first click into a fresh window: in WebKitGTK a second click into the
  // same frame, once the page has taken the focus back, leaves it on the page's body.
  const focusInBody = (session) => session.executeScript(
    "return document.activeElement !== null && document.activeElement.matches('iframe.body-frame')");
  // A search, so that Esc has something to clear; the result is opened from the list.
  const searchAndShow = async (session) => {
    await openFolder(session, 'Inbox');
    const field = await session.findElement(By.css('input[type="search"]'));
    await eventually(() => session.executeScript(
      `return document.querySelector('[data-testid="summary-attachments"]')?.textContent.length > 0`), 15000,
    'the summary bar');
    await field.sendKeys('Newsletter', Key.ENTER);
    await eventually(() => session.findElements(By.css('.search-title')).then((t) => t.length > 0), 15000,
      'the search results');
    await showItem(session, 'Newsletter');
    await clickInBody(harness, session, smallTitle, 'p', 10);
    assert.equal(await eventually(() => focusInBody(session), 5000, 'the focus in the body'), true);
  };
  await withSession([small], async (session) => {
    await searchAndShow(session);
    pressKeys(harness, 'ctrl+f');
    await eventually(() => session.executeScript(
      `return document.activeElement && document.activeElement.matches('input[type="search"]')`), 5000,
    'Ctrl+F to reach the search field');
  });
  await withSession([small], async (session) => {
    await searchAndShow(session);
    pressKeys(harness, 'Escape');
    await eventually(() => session.findElements(By.css('.search-title')).then((t) => t.length === 0), 5000,
      'Esc to clear the search');
  });
});

test('a slow open overtaken by a small one leaves page, title and listing on the small one', { skip: !canRun },
  async () => {
    const slow = writeSyntheticArchive(harness.home, 'slow', 2000);
    await withSession([slow], async (session) => {
      // The slow open is held in the shell for a few seconds; the small file is dropped meanwhile.
      await eventually(() => session.executeScript(`return typeof window.__quillmereDeliver === 'function'`), 10000,
        'the bridge');
      await sleep(500);
      await session.executeScript(`window.__quillmereDeliver('drag-drop', { paths: [arguments[0]], position: { x: 10, y: 10 } })`,
        small);
      await eventually(() => session.findElements(By.css('[role="treeitem"]')).then((rows) => rows.length > 0),
        20000, 'an open archive');
      // Past the held open's end, whatever it did then has been done.
      await sleep(4000);
      const header = await session.executeScript(`return document.querySelector('.header-file')?.textContent ?? ''`);
      assert.equal(header, 'small.pst');
      const titles = harness.windowNames().map((w) => w.name);
      assert.ok(titles.includes('small.pst — Quillmere'), JSON.stringify(titles));
      assert.ok(!titles.includes('slow.pst — Quillmere'), JSON.stringify(titles));
      await openFolder(session, 'Inbox');
      await eventually(async () => {
        for (const row of await session.findElements(By.css('[data-testid="message-row"]'))) {
          if ((await textOf(session, row)).includes('Newsletter')) return true;
        }
        return false;
      }, 10000, "the small archive's listing");
      const status = await invoke(session, 'index_status');
      assert.equal(status.ok, true);
      assert.equal(status.value.total, 2, "the service holds the small archive's two items");
    }, { QUILLMERE_E2E_SLOW_OPEN: slow });
  });

test('a cut archive shows its warning in the summary bar', { skip: !canRun }, async () => {
  const whole = writeSyntheticArchive(harness.home, 'whole', 200);
  const cut = path.join(harness.home, 'cut.pst');
  fs.copyFileSync(whole, cut);
  const size = fs.statSync(whole).size;
  const kept = Math.floor(size / 2);
  fs.truncateSync(cut, kept);
  await withSession([cut], async (session) => {
    const line = await eventually(() => session.findElements(By.css('[data-testid="archive-summary"] [data-testid="open-warning"]'))
      .then((found) => found[0]), 20000, 'the warning in the summary bar');
    const text = await session.executeScript(`return arguments[0].querySelector('.open-warning-text').textContent`, line);
    assert.ok(text.startsWith(`The file is cut short: its header says it ends at ${size} bytes, but only ${kept} bytes are present.`),
      text);
    const oneLine = await session.executeScript(`
      const box = arguments[0].querySelector('.open-warning-text');
      return getComputedStyle(box).whiteSpace === 'nowrap' && box.getClientRects().length === 1;`, line);
    assert.equal(oneLine, true);
    await keepScreenshot(session, 'open-cut-warning');
    await line.findElement(By.css('button')).click();
    const listed = await eventually(() => session.executeScript(
      `return [...document.querySelectorAll('.info-warnings li')].map((li) => li.textContent)`).then((l) => (l.length ? l : null)),
    10000, 'Archive info');
    assert.equal(listed[0], text);
  });
});

test('a frame other than the page gets no answer from the bridge', { skip: !canRun }, async () => {
  await withSession([], async (session) => {
    await eventually(() => session.executeScript(`return typeof window.quillmere === 'object'`), 10000, 'the bridge');
    const frame = await session.executeScript(`
      const frame = document.createElement('iframe');
      frame.id = 'e2e-other-frame';
      document.body.appendChild(frame);
      return frame;`);
    await session.switchTo().frame(frame);
    const tried = await session.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillmere;
      if (!channel) { done({ channel: false }); return; }
      const post = (message) => Promise.resolve(channel.postMessage(message)).then(
        (reply) => ({ reply: String(reply) }), (error) => ({ error: String(error) }));
      Promise.all([post(['app_info', '{}']), post(['0'.repeat(32), 'app_info', '{}']), post('app_info')])
        .then((answers) => done({ channel: true, bridge: typeof window.quillmere, origin: location.origin, answers }));`);
    await session.switchTo().defaultContent();
    // The engine gives every frame the message channel; only the top frame has the bridge.
    assert.equal(tried.channel, true);
    assert.equal(tried.bridge, 'undefined', 'the bridge script is in the top frame only');
    for (const answer of tried.answers) {
      assert.deepEqual(answer.reply !== undefined ? JSON.parse(answer.reply) : answer,
        [false, 'this frame may not call the application'], JSON.stringify(answer));
    }
    const own = await invoke(session, 'app_info');
    assert.equal(own.ok, true, "the page's own calls are answered");
    assert.equal(own.value.platform, 'linux');
  });
});
