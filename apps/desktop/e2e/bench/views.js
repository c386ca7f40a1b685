// The views' speed in the real shell on a long synthetic archive: open to the first rows shown,
// selecting a row to its view shown, scrolling the long list, and a search to its results. Each
// figure is timed inside the page (performance.now), so the driver's own latency is left out.
// Baselines measured in the same run: a bridge round trip of the smallest command (the floor of
// any view action), the same open of a small archive, and the page's frames while nothing moves.
//
//   node bench/views.js [ITEMS] [RUNS]
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { eventually, invoke, isUnreadAnswer, limitRun, shellBinary, startHarness } from '../support/harness.js';

const items = Number(process.argv[2] ?? 100000);
const runs = Number(process.argv[3] ?? 5);
limitRun(300000 + runs * 120000 + items * 30, 'the views benchmark');
const archiveTool = path.resolve(path.dirname(shellBinary), '../../testing/e2e_archive');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const ms = (value) => `${value.toFixed(1)} ms`;

function writeArchive(file, count, kind = 'synthetic') {
  const run = spawnSync(archiveTool, [kind, file, String(count)], { encoding: 'utf8', timeout: 600000 });
  if (run.status !== 0) throw new Error(run.stderr);
}

// Runs `body` in the page as an async function; its value comes back through the driver.
async function inPage(session, body, ...args) {
  return session.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)).then(done,
       (error) => done({ failed: String(error) }));`,
    ...args,
  );
}

// Shared by the page scripts: resolves once `check()` is truthy, looking after every change to
// the document and every frame.
const waitFor = `
  const waitFor = (check, limit = 20000) => new Promise((resolve, reject) => {
    const first = check();
    if (first) { resolve(first); return; }
    const began = performance.now();
    const observer = new MutationObserver(look);
    let frame = 0;
    function look() {
      const value = check();
      if (value) { observer.disconnect(); cancelAnimationFrame(frame); resolve(value); return; }
      if (performance.now() - began > limit) { observer.disconnect(); reject(new Error('timed out')); return; }
      frame = requestAnimationFrame(look);
    }
    observer.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
    frame = requestAnimationFrame(look);
  });
  const shownRow = () => document.querySelector('[data-testid="message-row"] .row-content');`;

/** Opens `archive` by the picker in a fresh window: the time from the click to the first row. */
async function timeOpen(harness, archive, folderName) {
  const session = await harness.launch([], { QUILLMERE_E2E_ARCHIVE_PATH: archive });
  try {
    await session.manage().setTimeouts({ script: 60000 });
    await eventually(() => session.findElements(By.xpath('//button[normalize-space()="Choose PST file…"]'))
      .then((found) => found.length > 0), 15000, 'the welcome screen');
    const timed = await inPage(session, `${waitFor}
      const choose = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Choose PST file…');
      const began = performance.now();
      choose.click();
      await waitFor(() => document.querySelector('[role="treeitem"]'));
      const tree = performance.now() - began;
      // The archive's first folder shows at once when the open names it; otherwise pick it.
      const clicked = await new Promise((resolve) => requestAnimationFrame(() => resolve(shownRow() === null)));
      if (clicked) {
        const folder = [...document.querySelectorAll('[role="treeitem"]')]
          .find((row) => row.querySelector('.tree-name')?.textContent === args[0]);
        folder?.click();
      }
      await waitFor(shownRow);
      return { tree, rows: performance.now() - began, clicked };`, folderName);
    if (timed.failed) throw new Error(timed.failed);
    return { session, ...timed };
  } catch (error) {
    await session.quit();
    throw error;
  }
}

/** The smallest command's round trip through the bridge, `count` times. */
async function roundTrips(session, count) {
  return inPage(session, `
    const times = [];
    for (let i = 0; i < args[0]; i += 1) {
      const began = performance.now();
      await window.quillmere.invoke('app_info', {});
      times.push(performance.now() - began);
    }
    return times;`, count);
}

/** Scrolls to `count` rows spread over the list and times a click on each to its view shown. */
async function selectTimes(session, count, total) {
  return inPage(session, `${waitFor}
    const list = document.querySelector('[data-testid="message-list"]');
    const times = [];
    for (let i = 0; i < args[0]; i += 1) {
      const target = (i * 7919) % args[1];
      list.scrollTop = target * 52;
      const row = await waitFor(() => [...document.querySelectorAll('[data-testid="message-row"]')].find((r) =>
        Number(r.getAttribute('aria-posinset')) === target + 1 && r.querySelector('.row-content')));
      const subject = row.querySelector('.row-subject')?.textContent ?? null;
      const began = performance.now();
      row.click();
      await waitFor(() => {
        const heading = document.getElementById('item-subject');
        const view = document.querySelector('article.item-view');
        return heading && view && view.getAttribute('aria-busy') !== 'true' &&
          (subject === null || heading.textContent === subject);
      });
      times.push(performance.now() - began);
    }
    return times;`, count, total);
}

/**
 * Frame intervals, first with nothing moving, then while the list scrolls by `step` px each
 * frame from the top, and then in jumps of a tenth of the list.
 */
async function frameTimes(session, frames, step) {
  return inPage(session, `
    const list = document.querySelector('[data-testid="message-list"]');
    list.scrollTop = 0;
    const record = (count, move) => new Promise((resolve) => {
      const intervals = [];
      let last = null;
      let n = 0;
      const tick = (now) => {
        if (last !== null) intervals.push(now - last);
        last = now;
        if (n++ >= count) { resolve(intervals); return; }
        move(n);
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    const idle = await record(args[0], () => {});
    // A block as tall as the list, with nothing in it that changes, scrolled the same way: what
    // the view's drawing costs by itself.
    const plain = document.createElement('div');
    const box = list.getBoundingClientRect();
    plain.style.cssText = 'position:fixed;overflow:auto;z-index:9999;background:#fff;' +
      'left:' + box.left + 'px;top:' + box.top + 'px;width:' + box.width + 'px;height:' + box.height + 'px';
    plain.innerHTML = '<div style="height:' + list.scrollHeight + 'px;background:repeating-linear-gradient(#fff 0 26px,#eee 26px 52px)"></div>';
    document.body.append(plain);
    const still = await record(args[0], () => { plain.scrollTop += args[1]; });
    plain.remove();
    const scrolled = await record(args[0], () => { list.scrollTop += args[1]; });
    const jumps = await record(60, (n) => { list.scrollTop = ((n % 10) / 10) * list.scrollHeight; });
    // One JSON text, parsed here: the driver then passes a plain string through.
    return JSON.stringify({ idle, still, scrolled, jumps });`, frames, step).then((result) =>
    typeof result === 'string' ? JSON.parse(result) : result);
}

async function waitForIndex(session) {
  await eventually(async () => {
    const status = await invoke(session, 'index_status');
    return status.ok && status.value.state === 'complete';
  }, 600000, 'the search index');
}

/** A search typed into the header's field: the time from submitting it to its first rows shown. */
async function searchTimes(session, query, count) {
  return inPage(session, `${waitFor}
    const field = document.querySelector('input[type="search"]');
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const times = [];
    let found = null;
    for (let i = 0; i < args[1]; i += 1) {
      // Leave the previous results first, so that each search starts from the folder list.
      setValue.call(field, '');
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      await waitFor(() => document.querySelector('.search-title') === null);
      setValue.call(field, args[0]);
      field.dispatchEvent(new Event('input', { bubbles: true }));
      const began = performance.now();
      field.form.requestSubmit();
      await waitFor(() => document.querySelector('.search-title') &&
        (shownRow() || document.querySelector('.list-empty')?.textContent === 'No items match this search.'));
      times.push(performance.now() - began);
      found = document.querySelector('.search-title').textContent;
    }
    return { times, found };`, query, count);
}

const harness = await startHarness();
const report = [];
try {
  const large = path.join(harness.home, 'views-large.pst');
  const small = path.join(harness.home, 'views-small.pst');
  const listed = path.join(harness.home, 'views-listed.pst');
  writeArchive(large, items);
  writeArchive(small, 1000);
  writeArchive(listed, items, 'listed');

  const opens = { small: [], large: [], tree: [], listed: [], listedTree: [] };
  let kept = null;
  for (let i = 0; i < runs; i += 1) {
    const baseline = await timeOpen(harness, small, 'Folder 0');
    opens.small.push(baseline.rows);
    await baseline.session.quit();
    const usual = await timeOpen(harness, listed, 'Inbox');
    opens.listed.push(usual.rows);
    opens.listedTree.push(usual.tree);
    await usual.session.quit();
    const timed = await timeOpen(harness, large, 'Folder 0');
    opens.large.push(timed.rows);
    opens.tree.push(timed.tree);
    // The driver holds one session at a time: the last window stays for the other figures.
    if (i === runs - 1) kept = timed;
    else await timed.session.quit();
  }
  const { session } = kept;
  try {
    await session.manage().setTimeouts({ script: 600000 });
    const trips = await roundTrips(session, 50);
    report.push(`baseline: bridge round trip of app_info, median ${ms(median(trips))} (50 calls)`);
    report.push(`baseline: open of a 1,000-item archive to its first rows, median ${ms(median(opens.small))}`);
    report.push(`open of the ${items.toLocaleString('en')}-item archive: tree ${ms(median(opens.tree))}, ` +
      `first rows ${ms(median(opens.large))} (median of ${runs}; each item read for its row; aim < 1000 ms)`);
    report.push(`open of a ${items.toLocaleString('en')}-item archive whose contents table lists every item: ` +
      `tree ${ms(median(opens.listedTree))}, first rows ${ms(median(opens.listed))} (median of ${runs})`);

    const selects = await selectTimes(session, 40, items);
    if (selects.failed) throw new Error(selects.failed);
    report.push(`select to view: median ${ms(median(selects))}, p95 ${ms(quantile(selects, 0.95))}, ` +
      `max ${ms(Math.max(...selects))} (40 rows spread over the list; aim < 100 ms)`);

    const frameReport = async (when) => {
      let frames;
      try {
        frames = await frameTimes(session, 300, 7 * 52);
      } catch (error) {
        // A page that is still there is measured once more, and the report says so; a lost one
        // fails the second time as it did the first.
        if (!isUnreadAnswer(error)) throw error;
        report.push(`(${when}: measured again, the driver could not read the first result back)`);
        frames = await frameTimes(session, 300, 7 * 52);
      }
      if (frames.failed) throw new Error(frames.failed);
      const describe = (values) => `median ${ms(median(values))}, p95 ${ms(quantile(values, 0.95))}, ` +
        `max ${ms(Math.max(...values))}, ${(100 * values.filter((v) => v <= 17).length / values.length).toFixed(0)} % ` +
        'within one refresh';
      report.push(`${when}:`);
      report.push(`  baseline: frames with nothing moving: ${describe(frames.idle)}`);
      report.push(`  baseline: frames while a plain block of the same height scrolls as fast: ${describe(frames.still)}`);
      report.push(`  frames while scrolling 7 rows a frame: ${describe(frames.scrolled)}`);
      report.push(`  frames while jumping a tenth of the list a frame: ${describe(frames.jumps)}`);
    };
    // The page's clock ticks in whole milliseconds, so a frame of one 60 Hz refresh (16.7 ms)
    // reads as 16 or 17 ms, and one that missed a refresh as 33 ms or more.
    await frameReport('scrolling while the search index is built');
    await waitForIndex(session);
    await frameReport('scrolling once the index is complete');
    for (const query of ['budget', 'Invoice', 'from:"Sender 3"', 'subject:"#99999"', 'nosuchwordanywhere']) {
      const searched = await searchTimes(session, query, runs);
      if (searched.failed) throw new Error(`${query}: ${searched.failed}`);
      report.push(`search ${query}: median ${ms(median(searched.times))}, max ${ms(Math.max(...searched.times))} ` +
        `(${searched.found}; aim < 200 ms)`);
    }
  } catch (error) {
    // A page the driver lost (WebKit's "Could not parse script result") says why only here.
    error.message += `\nthe shell's standard error:\n${harness.lastStandardError()}`;
    throw error;
  } finally {
    await session.quit();
  }
} finally {
  await harness.stop();
}
for (const line of report) console.log(line);
