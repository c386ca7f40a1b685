// Renders HTML where scripts may run, to find out whether any does: each document is loaded into
// a same-origin frame of a page without a security policy, in Chromium, behind a hook that
// records every call of the functions hostile markup reaches for (alert, confirm, prompt,
// print, open, and eval). Once loaded, every element gets the events that start inline
// handlers, every link is clicked and every form submitted, so that a handler or a script URL
// that survived would run and be recorded. The page's own Chromium (playwright-core, from the
// page's packages) drives it.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const pagePackages = path.resolve(here, '../../ui/package.json');
export const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

/** The driver, or null with the reason when the page's packages or Chromium are missing. */
export async function loadProbeBrowser() {
  if (!fs.existsSync(chromiumPath)) return { reason: `no Chromium at ${chromiumPath}` };
  try {
    const resolved = createRequire(pagePackages).resolve('playwright-core');
    const loaded = await import(resolved);
    const chromium = loaded.chromium ?? loaded.default?.chromium;
    return chromium ? { chromium } : { reason: 'playwright-core has no chromium driver' };
  } catch (error) {
    return { reason: `playwright-core is not installed with the page's packages (${error.message})` };
  }
}

// Runs in the frame before its markup is parsed.
const kHook = `<script>(() => {
  const record = (name) => function (...args) { parent.__probeRuns.push([frameElement.name, name,
    String(args[0]).slice(0, 80)]); };
  for (const name of ['alert', 'confirm', 'prompt', 'print', 'open', 'eval']) {
    Object.defineProperty(window, name, { value: record(name), writable: false, configurable: false });
  }
})();</script>`;

// Runs in the parent once a frame has loaded: every way in that a user or the page could start.
function provoke(frame) {
  const doc = frame.contentDocument;
  const events = ['load', 'error', 'mouseover', 'mouseenter', 'mousemove', 'mousedown', 'mouseup', 'focus',
    'focusin', 'blur', 'input', 'change', 'toggle', 'animationstart', 'transitionend', 'scroll', 'wheel',
    'pointerover', 'pointerdown', 'keydown', 'copy', 'paste', 'submit', 'reset', 'select', 'invalid'];
  for (const element of doc.querySelectorAll('*')) {
    for (const name of events) element.dispatchEvent(new Event(name, { bubbles: false }));
    if (typeof element.click === 'function' && element.localName !== 'form') element.click();
    if (element.localName === 'form' && typeof element.requestSubmit === 'function') {
      try {
        element.requestSubmit();
      } catch {
        // a form that cannot submit is no way in
      }
    }
  }
}

/**
 * Loads each of `documents` (HTML texts) in turn and returns the recorded calls, as
 * [document index, function, first argument].
 */
export async function probeScripts(chromium, documents) {
  const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage();
    // A link or form that navigates the frame must not take the page with it.
    await page.route('**/*', (route) => route.abort());
    await page.setContent('<!doctype html><html><head><title>probe</title></head><body></body></html>');
    return await page.evaluate(async ({ documents: texts, hook, provokeSource }) => {
      window.__probeRuns = [];
      const provokeFrame = new Function(`return (${provokeSource})`)();
      const settle = () => new Promise((resolve) => setTimeout(resolve, 30));
      for (let i = 0; i < texts.length; i += 1) {
        const frame = document.createElement('iframe');
        frame.name = String(i);
        const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
        frame.srcdoc = `<!doctype html><html><head><meta charset="utf-8">${hook}</head><body>${texts[i]}</body></html>`;
        document.body.append(frame);
        await Promise.race([loaded, new Promise((resolve) => setTimeout(resolve, 2000))]);
        try {
          if (frame.contentDocument) provokeFrame(frame);
        } catch (error) {
          window.__probeRuns.push([String(i), 'provoke failed', String(error)]);
        }
        await settle();
        frame.remove();
      }
      return window.__probeRuns.map(([at, name, argument]) => [Number(at), name, argument]);
    }, { documents, hook: kHook, provokeSource: provoke.toString() });
  } finally {
    await browser.close();
  }
}
