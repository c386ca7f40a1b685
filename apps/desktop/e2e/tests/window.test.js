// The shell's window end to end: the page, its policy and bridge, events, the title, private
// browsing and the exit path, driven through WebDriver on a virtual display.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { eventually, fixturesDir, invoke, outputDir, startHarness } from '../support/harness.js';
import { withSession as withHarnessSession } from '../support/session.js';

const sample = path.join(fixturesDir, 'sample-bodies.pst');
const large = path.join(fixturesDir, 'sample-large.pst');
let harness;

before(async () => {
  harness = await startHarness();
}, { timeout: 300000 });

after(async () => {
  await harness?.stop();
}, { timeout: 60000 });

const withSession = (body, args = []) => withHarnessSession(harness, args, body);

test('the window starts with its title and size, and the page keeps a screenshot', async () => {
  await withSession(async (session) => {
    assert.equal(await session.getTitle(), 'Quillmere');
    assert.match(await session.getCurrentUrl(), /^quillmere:\/\/localhost\//);
    const windows = await eventually(() => harness.windowNames().filter((w) => w.name === 'Quillmere' && w.width > 100),
      5000, 'the window');
    assert.deepEqual([windows[0].width, windows[0].height], [1320, 840]);
    fs.writeFileSync(path.join(outputDir, 'window.png'), await session.takeScreenshot(), 'base64');
  });
});

test('the policy blocks an inline script, and the shared prototype is frozen', async () => {
  await withSession(async (session) => {
    const inline = await session.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      let violation = '';
      document.addEventListener('securitypolicyviolation', (e) => { violation = e.violatedDirective; });
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true;';
      document.head.append(script);
      setTimeout(() => done({ ran: window.inlineRan === true, violation }), 200);`);
    assert.equal(inline.ran, false);
    assert.match(inline.violation, /^script-src/);
    const prototype = await session.executeScript(`
      'use strict';
      let added = 'added';
      try { Object.prototype.polluted = 1; } catch (e) { added = e.constructor.name; }
      return { frozen: Object.isFrozen(Object.prototype), added, polluted: ({}).polluted === undefined };`);
    assert.deepEqual(prototype, { frozen: true, added: 'TypeError', polluted: true });
  });
});

test('commands travel through the bridge, and facility commands keep to the allow-list', async () => {
  await withSession(async (session) => {
    const info = await invoke(session, 'app_info');
    assert.equal(info.ok, true);
    assert.equal(info.value.version, '1.0.0');
    assert.deepEqual(await invoke(session, 'no_such_command'), { ok: false, error: 'command no_such_command not found' });
    for (const refused of ['plugin:dialog|open', 'plugin:opener|open_url', 'plugin:window|set_title']) {
      assert.deepEqual(await invoke(session, refused), { ok: false, error: `Command ${refused} not allowed by ACL` });
    }
    const status = await invoke(session, 'index_status');
    assert.equal(status.ok, true);
    assert.equal(typeof status.value.state, 'string');
  });
});

test('opening an archive sends index events and names the archive in the title', { skip: !fs.existsSync(sample) },
  async () => {
    await withSession(async (session) => {
      await session.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        window.seen = [];
        window.quillmere.listen('index-progress', (e) => window.seen.push(e)).then(() => done());`);
      const opened = await invoke(session, 'open_archive', { path: sample });
      assert.equal(opened.ok, true, JSON.stringify(opened.error));
      const seen = await eventually(() => session.executeScript('return window.seen.length ? window.seen : null'),
        10000, 'an index-progress event');
      assert.equal(seen[0].event, 'index-progress');
      assert.equal(typeof seen[0].id, 'number');
      assert.equal(typeof seen[0].payload.state, 'string');
      await eventually(() => harness.windowNames().some((w) => w.name === 'sample-bodies.pst — Quillmere'), 5000,
        'the title');
      assert.equal((await invoke(session, 'close_archive')).ok, true);
      await eventually(() => harness.windowNames().some((w) => w.name === 'Quillmere' && w.width > 100), 5000,
        'the plain title');
    });
  });

test('a shell that cannot start fails its launch in seconds, with its standard error, and the next starts', async () => {
  const began = Date.now();
  // A display that does not exist: the shell stops before any window, as it would on a display
  // that refused it.
  await assert.rejects(harness.launch([], { DISPLAY: ':65000' }), (error) => {
    assert.match(error.message, /exited before its session started/);
    assert.match(error.message, /cannot open a display/);
    return true;
  });
  assert.ok(Date.now() - began < 20000, `the failed launch took ${Date.now() - began} ms`);
  await withSession(async (session) => {
    assert.equal(await session.getTitle(), 'Quillmere');
  });
});

test('a second launch finds no page data of the first', async () => {
  await withSession(async (session) => {
    await session.executeScript(`localStorage.setItem('kept', 'yes'); sessionStorage.setItem('kept', 'yes');
      document.cookie = 'kept=yes; max-age=3600';`);
    assert.equal(await session.executeScript(`return localStorage.getItem('kept')`), 'yes');
  });
  await withSession(async (session) => {
    const found = await session.executeScript(`return [localStorage.getItem('kept'), document.cookie]`);
    assert.deepEqual(found, [null, '']);
  });
  for (const folder of ['.local/share/webkitgtk', '.cache/webkitgtk']) {
    const full = path.join(harness.home, folder);
    const files = fs.existsSync(full) ? fs.readdirSync(full, { recursive: true }) : [];
    assert.deepEqual(files.filter((f) => /localstorage|cookies|databases/i.test(f)), [], folder);
  }
});

test('closing the window during an export leaves no cache files', { skip: !fs.existsSync(large) }, async () => {
  const destination = fs.mkdtempSync(path.join(harness.home, 'export-'));
  const cache = path.join(harness.home, '.local/share/quillmere/search-index');
  const session = await harness.launch();
  try {
    const opened = await invoke(session, 'open_archive', { path: large });
    assert.equal(opened.ok, true, JSON.stringify(opened.error));
    const started = await invoke(session, 'start_export', { format: 'eml', scope: { type: 'archive' }, destination });
    assert.equal(started.ok, true, JSON.stringify(started.error));
    assert.ok(fs.readdirSync(cache).length > 0, 'the open archive has cache files');
  } finally {
    await session.quit();
  }
  await eventually(() => !harness.windowNames().some((w) => w.name.endsWith('Quillmere')), 15000, 'the exit');
  await eventually(() => fs.readdirSync(cache).length === 0, 15000, 'the cache files to go');
});

test('a file named on the command line is opened once the page is ready', { skip: !fs.existsSync(sample) },
  async () => {
    await withSession(async () => {
      await eventually(() => harness.windowNames().some((w) => w.name === 'sample-bodies.pst — Quillmere'), 10000,
        'the archive named in the title');
    }, [sample]);
  });

const builtPage = path.join(path.dirname(new URL(import.meta.url).pathname), '../../ui/dist/index.html');

test('the page opens a dropped-in archive, lists a folder and shows an item', {
  skip: !fs.existsSync(sample) || !fs.existsSync(builtPage),
}, async () => {
  await withSession(async (session) => {
    // The file named on the command line reaches the page as a drop: the page's own open flow.
    const tree = await eventually(() => session.executeScript(
      `const items = document.querySelectorAll('[role="tree"] [role="treeitem"]');
       return items.length ? items.length : null;`), 30000, 'the folder tree');
    assert.ok(tree > 0);
    // Try the folders in turn until one lists items, then read its first item in the pane.
    let subject = null;
    for (let folder = 0; folder < tree && subject === null; folder += 1) {
      await session.executeScript(`document.querySelectorAll('[role="treeitem"]')[${folder}].click();`);
      const listed = await eventually(() => session.executeScript(
        `return document.querySelector('[data-testid="message-row"]') ? 'rows' : null;`), 3000, 'a listing')
        .catch(() => 'empty');
      if (listed !== 'rows') continue;
      await session.executeScript(`document.querySelector('[data-testid="message-row"]').click();`);
      subject = await eventually(() => session.executeScript(`
        const heading = document.getElementById('item-subject');
        return heading && heading.textContent ? heading.textContent : null;`), 30000, 'an item in the reading pane');
    }
    assert.equal(typeof subject, 'string', 'some folder lists an item that the pane shows');
    fs.writeFileSync(path.join(outputDir, 'open-archive.png'), await session.takeScreenshot(), 'base64');
  }, [sample]);
});
