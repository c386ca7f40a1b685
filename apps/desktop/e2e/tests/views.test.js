// The page's views in the real shell: opening by drop and by the picker, browsing, reading, searching, saving and
// exporting, driven through WebDriver. What the real samples hold is read through the bridge
// first, and the saved and exported files are read back with Python. Each scenario keeps a
// screenshot in the output folder.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { surveyArchive } from '../support/archive_survey.js';
import { loadProbeBrowser, probeScripts } from '../support/script_probe.js';
import { eventually, fixturesDir, openedLocations, shellBinary, startHarness } from '../support/harness.js';
import { keepScreenshot, withSession as withHarnessSession } from '../support/session.js';

const large = path.join(fixturesDir, 'sample-large.pst');
const builtPage = path.join(path.dirname(new URL(import.meta.url).pathname), '../../ui/dist/index.html');
// The archive writer sits in the same build as the shell.
const archiveTool = path.resolve(path.dirname(shellBinary), '../../testing/e2e_archive');
const payloadsFile = path.join(fixturesDir, '../xss/payloads.json');
const canDrive = fs.existsSync(builtPage);
const canBuild = canDrive && fs.existsSync(archiveTool);

let harness;
let survey = [];

before(async () => {
  harness = await startHarness();
  if (!fs.existsSync(large)) return;
  const session = await harness.launch();
  try {
    survey = await surveyArchive(session, large);
  } finally {
    await session.quit();
  }
}, { timeout: 300000 });

after(async () => {
  await harness?.stop();
}, { timeout: 60000 });

const withSession = (args, body, env = null) => withHarnessSession(harness, args, body, env);

function runTool(args) {
  const run = spawnSync(archiveTool, args, { encoding: 'utf8', timeout: 300000 });
  assert.equal(run.status, 0, run.stderr);
  return Number(run.stdout.trim());
}

/** Runs a Python check that prints one JSON value. */
function python(script, ...args) {
  const run = spawnSync('python3', ['-c', script, ...args], { encoding: 'utf8', timeout: 120000 });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

/** Waits for the folder tree, expands every folder and clicks the one named `name`. */
async function openFolder(session, name) {
  await eventually(() => session.executeScript(`return document.querySelector('[role="treeitem"]') !== null`),
    15000, 'the folder tree');
  await eventually(() => session.executeScript(`
    const collapsed = [...document.querySelectorAll('button[aria-label^="Expand "]')];
    for (const button of collapsed) button.click();
    return collapsed.length === 0;`), 5000, 'every folder expanded');
  const row = await eventually(() => session.executeScript(`
    return [...document.querySelectorAll('[role="treeitem"]')]
      .find((r) => r.querySelector('.tree-name')?.textContent === arguments[0]) ?? null;`, name), 5000, name);
  if (row) {
    await row.click();
    return;
  }
  throw new Error(`no folder named ${name}`);
}

/** The texts of the list rows on display, once at least `least` of them have content. */
async function shownRows(session, least = 1) {
  return eventually(() => session.executeScript(`
    const rows = [...document.querySelectorAll('[data-testid="message-row"]')]
      .filter((row) => row.querySelector('.row-content') !== null)
      .map((row) => ({ at: Number(row.getAttribute('aria-posinset')), text: row.textContent }));
    return rows.length >= arguments[0] ? rows : null;`, least), 10000, 'the list rows');
}

/** The element's text as the document has it. */
const textOf = (session, element) => session.executeScript('return arguments[0].textContent', element);

async function clickRow(session, subject) {
  const rows = await session.findElements(By.css('[data-testid="message-row"]'));
  for (const row of rows) {
    if ((await textOf(session, row)).includes(subject)) {
      await row.click();
      return eventually(async () => {
        const shown = await session.findElements(By.id('item-subject'));
        return shown.length && (await textOf(session, shown[0])) === subject ? shown[0] : null;
      }, 10000, `${subject} in the reading pane`);
    }
  }
  throw new Error(`no row shows ${subject}`);
}

const surveyed = (find) => {
  const entry = survey.find(find);
  assert.ok(entry, 'the sample holds the item this scenario needs');
  return entry;
};

test('a dropped archive opens and a folder lists its items', { skip: !canDrive || !fs.existsSync(large) },
  async () => {
    const fullest = survey.reduce((best, entry) => (entry.folder.itemCount > best.folder.itemCount ? entry : best));
    const expected = survey.filter((entry) => entry.folder.id === fullest.folder.id).map((e) => e.row.subject);
    await withSession([large], async (session) => {
      await openFolder(session, fullest.folder.name);
      const rows = await shownRows(session, expected.length);
      assert.equal(rows.length, expected.length);
      for (const subject of expected) assert.ok(rows.some((row) => row.text.includes(subject)), subject);
      const selected = await session.findElement(By.css('[role="treeitem"][aria-selected="true"] .tree-name'));
      assert.equal(await textOf(session, selected), fullest.folder.name);
      await clickRow(session, expected[expected.length - 1]);
      await keepScreenshot(session, 'views-browse');
    });
  });

test('an HTML item shows in a sealed frame with its remote images blocked', {
  skip: !canDrive || !fs.existsSync(large),
}, async () => {
  const html = surveyed((e) => e.view.bodies.some((b) => b.kind === 'html' && b.blockedRemoteImages > 0));
  const blocked = html.view.bodies.find((b) => b.kind === 'html').blockedRemoteImages;
  await withSession([large], async (session) => {
    await openFolder(session, html.folder.name);
    await shownRows(session);
    await clickRow(session, html.row.subject);
    const frame = await eventually(() => session.findElements(By.css('iframe.body-frame')).then((f) => f[0]), 10000,
      'the body frame');
    assert.equal(await frame.getAttribute('sandbox'), 'allow-same-origin');
    const notice = await session.findElement(By.css('[data-testid="blocked-images"]'));
    assert.equal((await textOf(session, notice)).trim(),
      blocked === 1 ? '1 remote image was blocked to protect your privacy.'
        : `${blocked} remote images were blocked to protect your privacy.`);
    const inFrame = await eventually(() => session.executeScript(`
      const doc = document.querySelector('iframe.body-frame').contentDocument;
      if (!doc || !doc.body || doc.body.textContent.trim() === '') return null;
      const remote = [...doc.querySelectorAll('[src], [srcset], [background]')].filter((e) =>
        /^\\s*(https?:)?\\/\\//i.test(e.getAttribute('src') ?? e.getAttribute('srcset') ?? e.getAttribute('background')));
      return { text: doc.body.textContent.length, remote: remote.length, scripts: doc.scripts.length };`),
    10000, 'the frame document');
    assert.ok(inFrame.text > 0);
    assert.deepEqual([inFrame.remote, inFrame.scripts], [0, 0]);
    await keepScreenshot(session, 'views-html-body');
  });
});

test('a search with a field operator lists the matching items', { skip: !canDrive || !fs.existsSync(large) },
  async () => {
    const target = surveyed((e) => /^\w+$/.test(e.row.from ?? ''));
    const matching = survey.filter((e) => (e.row.from ?? '').toLowerCase().includes(target.row.from.toLowerCase()));
    await withSession([large], async (session) => {
      await openFolder(session, target.folder.name);
      const field = await session.findElement(By.css('input[type="search"]'));
      await field.sendKeys(`from:${target.row.from}`, Key.ENTER);
      const rows = await eventually(async () => {
        const title = await session.findElements(By.css('.search-title'));
        if (title.length === 0) return null;
        const shown = await shownRows(session);
        return shown.length === matching.length ? shown : null;
      }, 15000, 'the search results');
      for (const entry of matching) assert.ok(rows.some((row) => row.text.includes(entry.row.subject)));
      await keepScreenshot(session, 'views-search');
    });
  });

const manifestCheck = `
import csv, email, email.policy, hashlib, json, mailbox, os, sys
folder, kind = sys.argv[1], sys.argv[2]
with open(os.path.join(folder, 'manifest.csv'), newline='', encoding='utf-8') as f:
    rows = list(csv.DictReader(f))
found = []
for row in rows:
    full = os.path.join(folder, row['output_path']) if row['output_path'] else ''
    entry = {'status': row['status'], 'subject': row['subject'], 'output': row['output_path']}
    if full and os.path.isfile(full):
        data = open(full, 'rb').read()
        entry['sha_ok'] = hashlib.sha256(data).hexdigest() == row['sha256'] if kind != 'mbox' else True
        if kind == 'eml':
            entry['parsed_subject'] = str(email.message_from_bytes(data, policy=email.policy.default)['subject'])
        if kind == 'mbox':
            entry['messages'] = len(mailbox.mbox(full))
    found.append(entry)
print(json.dumps(found))
`;

async function runExport(session, format, { cancel = false } = {}) {
  await session.findElement(By.xpath('//header//button[normalize-space()="Export…"]')).click();
  const dialog = await eventually(() => session.findElements(By.css('[role="dialog"].export-panel')).then((d) => d[0]),
    5000, 'the export dialog');
  await dialog.findElement(By.css('input[name="scope"][value="archive"]')).click();
  await dialog.findElement(By.css(`input[name="format"][value="${format}"]`)).click();
  await dialog.findElement(By.xpath('.//button[normalize-space()="Choose folder…"]')).click();
  await eventually(async () => (await textOf(session, await dialog.findElement(By.css('[data-testid="export-destination"]'))))
    !== 'No folder chosen', 5000, 'the chosen folder');
  await dialog.findElement(By.xpath('.//button[normalize-space()="Export"]')).click();
  if (cancel) {
    await eventually(() => session.findElements(By.css('[role="progressbar"]')).then((p) => p.length > 0), 10000,
      'the progress bar');
    await dialog.findElement(By.xpath('.//button[normalize-space()="Cancel"]')).click();
  }
  const title = await eventually(async () => {
    const text = await textOf(session, await dialog.findElement(By.id('export-title')));
    return ['Export complete', 'Export cancelled', 'Export failed'].includes(text) ? text : null;
  }, 30000, 'the end of the export');
  return { dialog, title };
}

test('each export format runs to completion through the dialog', { skip: !canDrive || !fs.existsSync(large) },
  async () => {
    const folder = path.join(harness.home, 'export-answer');
    fs.mkdirSync(folder);
    const attachments = survey.reduce((n, e) => n + e.view.attachments.length, 0);
    await withSession([large], async (session) => {
      await openFolder(session, survey[0].folder.name);
      for (const format of ['eml', 'mbox', 'attachments']) {
        const { dialog, title } = await runExport(session, format);
        assert.equal(title, 'Export complete', format);
        const summary = await textOf(session, await dialog.findElement(By.css('[data-testid="export-summary"]')));
        assert.match(summary, /exported/);
        if (format === 'eml') {
          await keepScreenshot(session, 'views-export');
          // The harness's stand-in opener records what the system would have opened.
          await dialog.findElement(By.xpath('.//button[normalize-space()="Open folder"]')).click();
          const lines = await eventually(() => openedLocations(harness.home), 10000, 'the opened folder');
          // The opener hands a local folder over as a path or as a file URI.
          const asPath = (line) => (line.startsWith('/') ? line : decodeURIComponent(new URL(line).pathname));
          assert.deepEqual(lines.map((line) => asPath(line).replace(/\/$/, '')), [folder]);
          fs.rmSync(path.join(harness.home, 'opened.txt'));
        }
        await dialog.findElement(By.xpath('.//button[normalize-space()="Close"]')).click();
        // The shell answers the same folder each time: each run's output moves aside.
        const kept = path.join(harness.home, `export-${format}`);
        fs.renameSync(folder, kept);
        fs.mkdirSync(folder);
        const rows = python(manifestCheck, kept, format);
        if (format === 'eml') {
          assert.equal(rows.length, survey.length);
          for (const row of rows) assert.deepEqual([row.sha_ok, row.parsed_subject], [true, row.subject]);
        } else if (format === 'mbox') {
          assert.ok(rows.every((row) => row.status === rows[0].status && row.messages > 0));
          const files = new Map(rows.map((row) => [row.output, row.messages]));
          assert.equal([...files.values()].reduce((n, count) => n + count, 0), survey.length);
        } else {
          assert.equal(rows.filter((row) => row.sha_ok === true).length, attachments);
        }
      }
    }, { QUILLMERE_E2E_FOLDER_PATH: folder });
  });

test('an archive chosen in the picker pages through 10,000 items with the keyboard, and an export cancels', {
  skip: !canBuild,
}, async () => {
  const archive = path.join(harness.home, 'ten-thousand.pst');
  assert.equal(runTool(['synthetic', archive, '10000']), 10000);
  const folder = path.join(harness.home, 'cancel-answer');
  fs.mkdirSync(folder);
  await withSession([], async (session) => {
    const choose = await eventually(() => session.findElements(By.xpath('//button[normalize-space()="Choose PST file…"]'))
      .then((found) => found[0]), 15000, 'the welcome screen');
    await choose.click();
    await openFolder(session, 'Folder 0');
    await shownRows(session);
    const list = await session.findElement(By.css('[data-testid="message-list"]'));
    await session.findElement(By.css('[data-testid="message-row"]')).click();
    for (let i = 0; i < 3; i += 1) await list.sendKeys(Key.PAGE_DOWN);
    const paged = await eventually(() => session.executeScript(
      `const s = document.querySelector('[aria-selected="true"][role="option"]');
       return s ? Number(s.getAttribute('aria-posinset')) : null;`), 5000, 'a selection after paging');
    assert.ok(paged > 10, `three pages down reach row ${paged}`);
    await list.sendKeys(Key.END);
    const last = await eventually(async () => {
      const rows = await shownRows(session);
      const end = rows.find((row) => row.at === 10000);
      return end && end.text.includes('#0') ? end : null;
    }, 15000, 'the last row');
    assert.match(last.text, /#0\b/);
    await keepScreenshot(session, 'views-ten-thousand');

    const { title } = await runExport(session, 'eml', { cancel: true });
    assert.equal(title, 'Export cancelled');
    const rows = python(manifestCheck, folder, 'eml');
    assert.ok(rows.length < 10000, `a cancelled run stops early (${rows.length} rows)`);
    for (const row of rows) assert.equal(row.sha_ok, true);
  }, { QUILLMERE_E2E_FOLDER_PATH: folder, QUILLMERE_E2E_ARCHIVE_PATH: archive });
});

const attachmentBytes = Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 7) % 251));

function writeRecords(file, records) {
  const parts = records.flatMap(([subject, html]) => [Buffer.from(subject), Buffer.from([0]), Buffer.from(html),
    Buffer.from([0])]);
  fs.writeFileSync(file, Buffer.concat(parts));
}

test('an attachment and an item save through the save dialog', { skip: !canBuild }, async () => {
  const archive = path.join(harness.home, 'saves.pst');
  const records = path.join(harness.home, 'saves.records');
  writeRecords(records, []);
  assert.equal(runTool(['html', archive, records]), 1);
  const answer = path.join(harness.home, 'saved-file');
  await withSession([archive], async (session) => {
    await openFolder(session, 'Inbox');
    await shownRows(session);
    await clickRow(session, 'With an attachment');
    await session.findElement(By.css('button[aria-label="Save notes.bin"]')).click();
    await eventually(() => session.executeScript(`return [...document.querySelectorAll('[data-testid="toast"]')]
      .some((t) => t.textContent.includes('Attachment saved'))`), 10000, 'the saved toast');
    const digest = python(`import hashlib, json, sys
print(json.dumps(hashlib.sha256(open(sys.argv[1], 'rb').read()).hexdigest()))`, answer);
    assert.equal(digest, crypto.createHash('sha256').update(attachmentBytes).digest('hex'));
    fs.rmSync(answer);

    await session.findElement(By.xpath('//button[normalize-space()="Export as EML…"]')).click();
    await eventually(() => fs.existsSync(answer) && fs.statSync(answer).size > 0, 10000, 'the saved EML');
    const parsed = python(`import email, email.policy, hashlib, json, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
files = [(p.get_filename(), hashlib.sha256(p.get_payload(decode=True)).hexdigest()) for p in m.iter_attachments()]
print(json.dumps({'subject': str(m['subject']), 'files': files}))`, answer);
    assert.deepEqual(parsed, {
      subject: 'With an attachment',
      files: [['notes.bin', crypto.createHash('sha256').update(attachmentBytes).digest('hex')]],
    });
    await keepScreenshot(session, 'views-saved');
  }, { QUILLMERE_E2E_SAVE_PATH: answer });
});

test('no hostile HTML body runs script in the frame', { skip: !canBuild || !fs.existsSync(payloadsFile) },
  async (t) => {
    let sanitised = {};
    let frameless = 0;
    const payloads = JSON.parse(fs.readFileSync(payloadsFile, 'utf8'));
    const archive = path.join(harness.home, 'payloads.pst');
    const records = path.join(harness.home, 'payloads.records');
    writeRecords(records, payloads.map((entry, i) => [`Payload ${String(i).padStart(3, '0')}`, entry.payload]));
    assert.equal(runTool(['html', archive, records]), payloads.length + 1);
    await withSession([archive], async (session) => {
      await openFolder(session, 'Inbox');
      await shownRows(session);
      await session.findElement(By.css('[data-testid="message-row"]')).click();
      // Each item in turn, by the list's own Down key, inside the page: a round trip per item
      // through the driver would take most of the run. On a loaded machine the walk can take
      // longer than the driver's default 30 s for a script.
      await session.manage().setTimeouts({ script: 180000 });
      const walked = await session.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        const total = arguments[0];
        const list = document.querySelector('[data-testid="message-list"]');
        const seen = {};
        const shown = {};
        // The hook: every function hostile markup reaches for records its call instead, here and
        // in each frame, and the events that start inline handlers are sent to every element.
        const runs = [];
        const hook = (win, where) => {
          for (const name of ['alert', 'confirm', 'prompt', 'print', 'open']) {
            win[name] = (...args) => { runs.push([where, name, String(args[0]).slice(0, 80)]); };
          }
        };
        hook(window, 'page');
        const provoke = (doc) => {
          for (const element of doc.querySelectorAll('*')) {
            for (const name of ['load', 'error', 'mouseover', 'mouseenter', 'focus', 'animationstart', 'toggle']) {
              element.dispatchEvent(new Event(name, { bubbles: false }));
            }
          }
        };
        const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
        const look = (subject) => {
          const view = document.querySelector('article.item-view');
          if (!view || view.getAttribute('aria-busy') === 'true') return null;
          const frame = document.querySelector('iframe.body-frame');
          // A body with no markup may show as text, or as no text at all: nothing to run.
          if (!frame) return document.querySelector('[data-testid="body-text"], .no-body') ? ['no frame'] : null;
          const doc = frame.contentDocument;
          if (!doc || doc.readyState !== 'complete' || !doc.body) return null;
          const bad = [];
          if (frame.getAttribute('sandbox') !== 'allow-same-origin') bad.push('sandbox ' + frame.getAttribute('sandbox'));
          if (doc.querySelectorAll('script').length) bad.push('script element');
          for (const element of doc.querySelectorAll('*')) {
            for (const attribute of element.attributes) {
              if (/^on/i.test(attribute.name)) bad.push(element.localName + ' ' + attribute.name);
              if (/^\\s*(javascript|vbscript|data:text\\/html)/i.test(attribute.value.replace(/[\\s\\u0000-\\u001f]/g, '')) &&
                  /href|src|action|data|formaction/i.test(attribute.name)) bad.push(element.localName + ' ' + attribute.name);
            }
          }
          for (const style of doc.querySelectorAll('style')) if (/<\\/style/i.test(style.textContent)) bad.push('style end');
          hook(frame.contentWindow, subject);
          provoke(doc);
          const source = frame.getAttribute('srcdoc') ?? '';
          const start = source.indexOf('</head><body>');
          shown[subject] = start < 0 ? source : source.slice(start + '</head><body>'.length, source.lastIndexOf('</body></html>'));
          return bad;
        };
        // The payload of the selected row ('' for the one item that is not a payload): the walk
        // waits for each selected payload's own view, however long a loaded machine takes to show
        // it, so that no item is passed over while the one before is still on display.
        const selected = () => {
          const row = document.querySelector('[role="option"][aria-selected="true"]');
          const payload = row && /Payload \\d{3}/.exec(row.textContent);
          return row ? (payload ? payload[0] : '') : null;
        };
        (async () => {
          for (let step = 0; step < total + 5 && Object.keys(seen).length < total; step += 1) {
            const wanted = selected();
            for (const until = performance.now() + 15000; wanted && !(wanted in seen) && performance.now() < until;) {
              const heading = document.getElementById('item-subject');
              const bad = heading && heading.textContent === wanted ? look(wanted) : null;
              if (bad !== null) seen[wanted] = bad;
              else await wait(10);
            }
            list.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }));
            // The selection moves on before the next view is looked for (the last row keeps it).
            for (const until = performance.now() + 5000; selected() === wanted && performance.now() < until;) await wait(10);
          }
          // Time for a handler started late (an animation, a timer) to show itself.
          await wait(500);
          done({ seen, shown, runs });
        })();`, payloads.length);
      const { seen: report, shown, runs } = walked;
      frameless = Object.values(report).filter((bad) => bad.includes('no frame')).length;
      assert.deepEqual(runs, [], 'the hook recorded no script run in the window');
      sanitised = shown;
      const missed = payloads.map((_, i) => `Payload ${String(i).padStart(3, '0')}`).filter((s) => !(s in report));
      const visited = Object.keys(report).length;
      const failures = Object.entries(report).filter(([subject, bad]) => {
        const markup = payloads[Number(subject.slice('Payload '.length))].payload.includes('<');
        return markup ? bad.length > 0 : bad.some((entry) => entry !== 'no frame');
      });
      assert.deepEqual(failures, []);
      assert.deepEqual(missed, [], 'every payload was shown');
      assert.equal(visited, payloads.length);
      await assert.rejects(session.switchTo().alert().getText(), /alert/i, 'no dialog is open');
      await keepScreenshot(session, 'views-hostile-html');
    });

    // The frame's sandbox and policy would stop a script the sanitiser let through, so the
    // sanitised bodies as the window showed them are also rendered where scripts may run.
    const { chromium, reason } = await loadProbeBrowser();
    if (!chromium) {
      t.diagnostic(`the sanitised bodies were not rendered with scripts on: ${reason}`);
      return;
    }
    const subjects = Object.keys(sanitised).sort();
    // A body shown as text, or as nothing, has no frame to take its document from.
    assert.equal(subjects.length, payloads.length - frameless, 'every framed body was kept');
    // Raw markup first: the probe must catch these, or it proves nothing.
    const controls = ['<img src=x onerror=alert(1)>', '<a href="javascript:alert(2)">link</a>',
      '<div onmouseover="alert(3)">over</div>', '<form action="javascript:alert(4)"></form>'];
    const runs = await probeScripts(chromium, [...controls, ...subjects.map((subject) => sanitised[subject])]);
    const caught = new Set(runs.filter(([at]) => at < controls.length).map(([at]) => at));
    assert.equal(caught.size, controls.length, `the probe catches every control (${JSON.stringify(runs)})`);
    const ran = runs.filter(([at]) => at >= controls.length)
      .map(([at, name, argument]) => [subjects[at - controls.length], name, argument]);
    assert.deepEqual(ran, [], 'no sanitised body runs script');
  });
