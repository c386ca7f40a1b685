// The views in the built page in headless Chromium against the sample backend: the virtual item
// list over a folder of 100,000 items, and the body frame's height and links. Screenshots go to
// build/screenshots/.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { buildArea, buildPage } from "./buildPage.mjs";
import { serveFolder } from "./staticServer.mjs";

const kChromium = process.env.CHROMIUM ?? "/usr/bin/chromium";
const shots = join(buildArea, "screenshots");
const kRow = 52;

let server;
let browser;
let context;

before(async () => {
  await mkdir(shots, { recursive: true });
  server = await serveFolder(await buildPage("page-views"));
  browser = await chromium.launch({ executablePath: kChromium, args: ["--no-sandbox"] });
  context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
});

after(async () => {
  await context?.close();
  await browser?.close();
  await server?.close();
});

async function openArchive() {
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  await page.goto(server.url);
  await page.getByRole("button", { name: "Choose PST file…" }).click();
  await page.getByRole("tree", { name: "Folders" }).waitFor();
  const done = async () => {
    assert.deepEqual(problems, []);
    await page.close();
  };
  return { page, done };
}

const treeRow = (page, name) =>
  page.locator("[role=treeitem]", { has: page.locator(".tree-name", { hasText: new RegExp(`^${name}$`) }) });

// The rendered indices and the viewport of the list, read in one go.
function listState(page) {
  return page.getByTestId("message-list").evaluate((list) => ({
    top: list.scrollTop,
    height: list.clientHeight,
    scrollHeight: list.scrollHeight,
    indices: [...list.querySelectorAll("[data-testid=message-row]")].map(
      (row) => Number(row.getAttribute("aria-posinset")) - 1,
    ),
    active: list.getAttribute("aria-activedescendant"),
  }));
}

describe("virtual item list", () => {
  test("a folder of 100,000 items renders only its window while it scrolls", async () => {
    const { page, done } = await openArchive();
    await treeRow(page, "Mailing lists").click();
    await page.getByRole("listbox", { name: "Items in Mailing lists" }).waitFor();
    await page.getByText("#1", { exact: false }).first().waitFor();
    const first = await listState(page);
    assert.equal(first.scrollHeight, 100_000 * kRow);
    const visible = Math.ceil(first.height / kRow);
    assert.deepEqual(first.indices, [...Array(visible + 10).keys()]);

    // Jumps across the folder: every time the window covers the viewport plus ten rows either side.
    const timings = [];
    for (const fraction of [0.1, 0.37, 0.5, 0.73, 0.999, 0.2]) {
      const target = Math.floor(fraction * (100_000 * kRow - first.height));
      const started = Date.now();
      await page.getByTestId("message-list").evaluate(
        (list, top) =>
          new Promise((resolve) => {
            list.scrollTop = top;
            requestAnimationFrame(() => requestAnimationFrame(resolve));
          }),
        target,
      );
      timings.push(Date.now() - started);
      const now = await listState(page);
      const firstVisible = Math.floor(now.top / kRow);
      const lastVisible = Math.ceil((now.top + now.height) / kRow) - 1;
      assert.equal(now.indices[0], Math.max(0, firstVisible - 10), JSON.stringify(now));
      assert.equal(now.indices.at(-1), Math.min(99_999, lastVisible + 10), JSON.stringify(now));
      assert.ok(now.indices.length <= visible + 21, `${now.indices.length} rows rendered`);
    }
    // Two frames per jump on a shared machine; a list that rendered all rows would take seconds.
    assert.ok(Math.max(...timings) < 1000, `jump timings ${timings.join(", ")} ms`);
    await page.screenshot({ path: join(shots, "list-large.png") });

    // End scrolls to the very end; once its page has arrived, End again selects the last row.
    const list = page.getByTestId("message-list");
    await list.focus();
    await page.keyboard.press("End");
    await list.getByText("#100000", { exact: false }).waitFor();
    await page.keyboard.press("End");
    const end = await listState(page);
    assert.equal(end.top, 100_000 * kRow - end.height);
    assert.equal(end.active, "row-99999");
    // Least movement: ArrowUp from the last row moves the selection and scrolls nothing.
    await page.keyboard.press("ArrowUp");
    const up = await listState(page);
    assert.equal(up.top, end.top);
    assert.equal(up.active, "row-99998");
    await page.keyboard.press("Home");
    await page.waitForFunction(() => document.querySelector("[data-testid=message-list]").scrollTop === 0);
    await page.screenshot({ path: join(shots, "list-home.png") });
    await done();
  });
});

describe("body frame", () => {
  const frameHeight = (page) =>
    page.locator("iframe[title='Message body']").evaluate((frame) => frame.getBoundingClientRect().height);

  test("the frame follows its content, up to 200,000 px", async () => {
    const { page, done } = await openArchive();
    await treeRow(page, "Drafts").click();
    await page.getByRole("option").first().click();
    await page.locator("iframe[title='Message body']").waitFor();
    await page.waitForFunction(
      () => document.querySelector("iframe[title='Message body']").getBoundingClientRect().height > 1000,
    );
    assert.equal(await frameHeight(page), 200_000);
    // A short body: its frame is as tall as its content and the frame's border.
    await page.getByRole("option").nth(1).click();
    await page.waitForFunction(
      () => document.querySelector("iframe[title='Message body']")?.getBoundingClientRect().height < 1000,
    );
    const inner = await page
      .frameLocator("iframe[title='Message body']")
      .locator("html")
      .evaluate((html) => html.scrollHeight);
    assert.equal(await frameHeight(page), inner + 2);
    await page.screenshot({ path: join(shots, "body-frame.png") });
    await done();
  });

  test("the frame runs no script, and a link waits for the user", async () => {
    const { page, done } = await openArchive();
    await page.getByRole("option").first().click();
    const frame = page.frameLocator("iframe[title='Message body']");
    await frame.getByText("A link").waitFor();
    assert.equal(await page.locator("iframe[title='Message body']").getAttribute("sandbox"), "allow-same-origin");
    await frame.getByText("A link").click();
    const dialog = page.getByRole("alertdialog", { name: "You are leaving the app" });
    await dialog.waitFor();
    assert.equal(await page.getByTestId("leave-url").textContent(), "https://example.com/");
    await page.screenshot({ path: join(shots, "leave-dialog.png") });
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    // The frame stayed on its own document: nothing navigated.
    assert.equal(
      await page.locator("iframe[title='Message body']").evaluate((f) => f.contentDocument.URL),
      "about:srcdoc",
    );
    await done();
  });
});
