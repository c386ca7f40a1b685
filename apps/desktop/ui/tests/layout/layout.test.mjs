// The built page in headless Chromium against the sample backend: layout at the breakpoint, the
// dark theme, the open screen's frame, and that the page runs under its security policy with a
// frozen object prototype. Screenshots go to build/screenshots/ for a person to look at.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { buildArea, buildPage, digestFolder } from "./buildPage.mjs";
import { serveFolder } from "./staticServer.mjs";

const kChromium = process.env.CHROMIUM ?? "/usr/bin/chromium";
const shots = join(buildArea, "screenshots");

let server;
let browser;

// Pages are costly to create on a busy machine, so each kind of page is made once and loaded
// afresh for every test, with the checks that every test repeats: no script error, no console
// error and no violation of the policy.
const pages = new Map();

async function pageOfKind(kind, initScript, route) {
  if (pages.has(kind)) return pages.get(kind);
  // The expected texts are English ones, whatever the machine's own locale.
  const context = await browser.newContext({ locale: "en-US" });
  await context.addInitScript(() => {
    window.__violations = [];
    document.addEventListener("securitypolicyviolation", (event) => {
      window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
    Object.freeze(Object.prototype);
  });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  if (route) await page.route(route.pattern, route.handler);
  const entry = { context, page, problems: [] };
  page.on("pageerror", (error) => entry.problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") entry.problems.push(`console: ${message.text()}`);
  });
  pages.set(kind, entry);
  return entry;
}

async function openPage({
  width = 1280,
  height = 800,
  colorScheme = "light",
  kind = "sample",
  initScript,
  route,
} = {}) {
  const entry = await pageOfKind(kind, initScript, route);
  const { page } = entry;
  entry.problems.length = 0;
  await page.setViewportSize({ width, height });
  await page.emulateMedia({ colorScheme });
  await page.goto(server.url);
  const finish = async ({ allowConsoleErrors = false } = {}) => {
    const violations = await page.evaluate(() => window.__violations);
    assert.deepEqual(violations, [], "policy violations");
    const relevant = allowConsoleErrors ? entry.problems.filter((p) => p.startsWith("page error")) : entry.problems;
    assert.deepEqual(relevant, [], "errors on the page");
  };
  return { page, finish };
}

async function boxes(page, selector) {
  return page.$$eval(selector, (elements) =>
    elements.map((element) => {
      const r = element.getBoundingClientRect();
      return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
    }),
  );
}

async function openSampleArchive(page) {
  await page.getByRole("button", { name: "Choose PST file…" }).click();
  await page.getByRole("region", { name: "Archive summary" }).waitFor();
}

before(async () => {
  await mkdir(shots, { recursive: true });
  const outDir = await buildPage("page-layout");
  server = await serveFolder(outDir);
  browser = await chromium.launch({ executablePath: kChromium, args: ["--no-sandbox"] });
});

after(async () => {
  for (const { context } of pages.values()) await context.close();
  await browser?.close();
  await server?.close();
});

describe("build output", () => {
  test("two builds give the same bytes, in four assets", async () => {
    const first = await digestFolder(await buildPage("page-a"));
    const second = await digestFolder(await buildPage("page-b"));
    assert.deepEqual(first, second);
    const names = Object.keys(first).sort();
    assert.equal(names.length, 4, names.join(", "));
    assert.ok(names.includes("index.html"));
    assert.equal(names.filter((name) => name.endsWith(".js")).length, 2);
    assert.equal(names.filter((name) => name.endsWith(".css")).length, 1);
  });
});

describe("welcome screen", () => {
  test("cards stack below 640 px and stand in a row from 640 px", async () => {
    for (const [width, row] of [
      [639, false],
      [640, true],
    ]) {
      const { page, finish } = await openPage({ width, height: 900 });
      await page.getByText("Your archive stays on this computer.").waitFor();
      const cards = await boxes(page, ".welcome-card");
      assert.equal(cards.length, 3);
      if (row) {
        assert.ok(
          cards.every((card) => card.y === cards[0].y),
          JSON.stringify(cards),
        );
        assert.ok(cards[0].x < cards[1].x && cards[1].x < cards[2].x, JSON.stringify(cards));
      } else {
        assert.ok(
          cards.every((card) => card.x === cards[0].x),
          JSON.stringify(cards),
        );
        assert.ok(cards[0].y < cards[1].y && cards[1].y < cards[2].y, JSON.stringify(cards));
      }
      await page.screenshot({ path: join(shots, `welcome-${width}.png`), fullPage: true });
      await finish();
    }
  });

  test("the dark theme follows the system", async () => {
    const { page, finish } = await openPage({ colorScheme: "dark" });
    await page.getByText("Drop a PST file here").waitFor();
    const colours = await page.evaluate(() => {
      const style = getComputedStyle(document.body);
      return [style.backgroundColor, style.color];
    });
    assert.deepEqual(colours, ["rgb(23, 23, 23)", "rgb(245, 245, 245)"]);
    await page.screenshot({ path: join(shots, "welcome-dark.png") });
    await finish();
  });

  test("a dropped file that is no PST shows the error screen, and Back leads home", async () => {
    const { page, finish } = await openPage();
    await page.getByTestId("drop-zone").waitFor();
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(["x"], "notes.txt"));
      const zone = document.querySelector("[data-testid=drop-zone]");
      zone.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true }));
      zone.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    const alert = page.getByRole("alert");
    await alert.getByText("Not an Outlook data file").waitFor();
    const [box] = await boxes(page, ".message-box");
    assert.equal(box.width, 512);
    assert.equal(box.x, (1280 - 512) / 2);
    assert.equal(await page.getByText("Error code: NOT_A_PST").count(), 1);
    assert.equal(await page.getByText("Your original file was not changed.").count(), 1);
    await page.screenshot({ path: join(shots, "error.png") });
    await page.getByRole("button", { name: "Back" }).click();
    await page.getByText("Drop a PST file here").waitFor();
    await finish();
  });
});

describe("open screen", () => {
  for (const colorScheme of ["light", "dark"]) {
    test(`frame sizes (${colorScheme})`, async () => {
      const { page, finish } = await openPage({ colorScheme });
      await openSampleArchive(page);
      const [header] = await boxes(page, ".header");
      const [status] = await boxes(page, ".status-bar");
      const [folders] = await boxes(page, ".column-folders");
      const [items] = await boxes(page, ".column-items");
      const [reading] = await boxes(page, ".column-reading");
      assert.equal(header.height, 48);
      assert.equal(status.height, 28);
      assert.equal(status.y + status.height, 800);
      assert.equal(folders.width, 240);
      assert.equal(items.width, 416);
      assert.equal(reading.x, 240 + 416);
      assert.equal(reading.width, 1280 - 240 - 416);
      assert.equal(await page.getByRole("region", { name: "Reading pane" }).count(), 1);
      await page.getByRole("progressbar", { name: "Indexing progress" }).waitFor();
      await page.screenshot({ path: join(shots, `open-${colorScheme}.png`) });
      await finish();
    });
  }

  test("the info panel stands at the right edge and Esc closes it", async () => {
    const { page, finish } = await openPage();
    await openSampleArchive(page);
    await page.getByRole("button", { name: "Archive info" }).click();
    const dialog = page.getByRole("dialog", { name: "Archive info" });
    await dialog.waitFor();
    const [panel] = await boxes(page, ".info-panel");
    assert.equal(panel.width, 448);
    assert.equal(panel.x + panel.width, 1280);
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Close");
    await page.screenshot({ path: join(shots, "info-panel.png") });
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await finish();
  });

  test("a file dragged over the window brings up the drop overlay", async () => {
    const { page, finish } = await openPage();
    await openSampleArchive(page);
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(["x"], "Other.pst"));
      window.dispatchEvent(new DragEvent("dragenter", { dataTransfer: transfer, cancelable: true }));
    });
    await page.getByText("Drop a PST file here to open it").waitFor();
    const [overlay] = await boxes(page, ".drop-overlay");
    assert.deepEqual([overlay.x, overlay.y, overlay.width, overlay.height], [8, 8, 1280 - 16, 800 - 16]);
    await page.screenshot({ path: join(shots, "drop-overlay.png") });
    await page.evaluate(() => window.dispatchEvent(new DragEvent("dragleave", { relatedTarget: null })));
    await page.getByText("Drop a PST file here to open it").waitFor({ state: "detached" });
    await finish();
  });
});

describe("inside the shell", () => {
  // A stand-in for the shell's IPC object: answers app_info and nothing else.
  const fakeShell = () => {
    window.quillmere = {
      invoke: (command) =>
        command === "app_info"
          ? Promise.resolve({ version: "7.7.7", platform: "windows", ostEnabled: false })
          : Promise.reject("unknown command"),
      listen: () => Promise.resolve(() => {}),
    };
  };

  test("the API module loads under the policy and the shell's version shows", async () => {
    const { page, finish } = await openPage({ kind: "shell", initScript: fakeShell });
    await page.getByText("Version 7.7.7").waitFor();
    await finish();
  });

  // The shell's file picker fails: the failure comes up as an error toast over the welcome screen.
  const shellWithBrokenPicker = () => {
    window.quillmere = {
      invoke: (command) => {
        if (command === "app_info")
          return Promise.resolve({ version: "7.7.7", platform: "windows", ostEnabled: false });
        if (command === "pick_archive_file") {
          return Promise.reject({
            code: "INTERNAL",
            title: "Something went wrong",
            message: "The file dialog could not be shown.",
            hint: "",
            sourceUnchanged: true,
          });
        }
        return Promise.reject("unknown command");
      },
      listen: () => Promise.resolve(() => {}),
    };
  };

  test("a toast stands 16 px from the right and 40 px from the bottom, 24rem wide or the window less 2rem", async () => {
    for (const [width, colorScheme, expectedWidth, background] of [
      [1280, "light", 384, "rgb(255, 255, 255)"],
      [360, "dark", 360 - 32, "rgb(38, 38, 38)"],
    ]) {
      const { page, finish } = await openPage({
        width,
        height: 700,
        colorScheme,
        kind: "shell-picker",
        initScript: shellWithBrokenPicker,
      });
      await page.getByText("Version 7.7.7").waitFor();
      await page.getByRole("button", { name: "Choose PST file…" }).click();
      await page.getByText("The file dialog could not be shown.").waitFor();
      const [stack] = await boxes(page, ".toast-stack");
      const [toast] = await boxes(page, ".toast");
      assert.equal(stack.x + stack.width, width - 16);
      assert.equal(stack.y + stack.height, 700 - 40);
      assert.equal(stack.width, expectedWidth);
      assert.deepEqual([toast.x, toast.width], [stack.x, stack.width]);
      const look = await page.$eval(".toast", (element) => {
        const style = getComputedStyle(element);
        return [style.backgroundColor, style.borderLeftWidth, style.borderLeftColor];
      });
      assert.deepEqual(look, [background, "4px", "rgb(251, 44, 54)"]);
      await page.screenshot({ path: join(shots, `toast-${width}-${colorScheme}.png`) });
      await finish();
    }
  });

  test("an API module that cannot be loaded shows why, not an empty window", async () => {
    const { page, finish } = await openPage({
      kind: "shell-without-module",
      initScript: fakeShell,
      route: { pattern: /shellApi-.*\.js$/, handler: (route) => route.fulfill({ status: 404, body: "" }) },
    });
    const alert = page.getByRole("alert");
    await alert.getByText("Something went wrong").waitFor();
    assert.notEqual((await page.locator(".failure-reason").textContent()).trim(), "");
    await page.screenshot({ path: join(shots, "module-failure.png") });
    await finish({ allowConsoleErrors: true });
  });
});
