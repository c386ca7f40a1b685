import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { ScreenSwitch } from "../../src/ui/ScreenSwitch.jsx";
import { barPercent, runningPercent, summaryLines } from "../../src/views/exportText.js";
import { createFakeApi, mountStore, queuedAnswers, settle } from "./fakeApi.jsx";
import { indexStatus, job, opened, sampleArchive } from "./fixtures.js";

function mountOpen(overrides = {}, extra = {}) {
  const fake = createFakeApi(overrides);
  const mounted = mountStore(fake.api, {
    initial: { phase: "open", archive: sampleArchive, folders: opened.folders, selectedFolderId: "1.10", ...extra },
    children: <ScreenSwitch />,
  });
  return { ...fake, ...mounted };
}

const hit = (i, extra = {}) => ({
  id: `1.${i}`,
  folderId: "1.10",
  kind: "email",
  subject: `Hit ${i}`,
  from: "A",
  date: null,
  hasAttachments: false,
  sizeBytes: null,
  folderPath: ["Inbox"],
  ...extra,
});
const result = (query, rows, total = rows.length, index = indexStatus("complete", 1, 1)) => ({
  query,
  parsed: {},
  rows,
  total,
  tookMs: 4,
  index,
});

describe("search box and view", () => {
  test("typing sends nothing; Enter sends the trimmed query; the field keeps the text as typed", async () => {
    const { fn, pending } = queuedAnswers();
    const { state } = mountOpen({ search: fn });
    const field = screen.getByRole("searchbox", { name: "Search the archive" });
    expect(field.getAttribute("placeholder")).toBe("Search — e.g. invoice from:anna has:attachment");
    fireEvent.change(field, { target: { value: "  invoice  " } });
    expect(fn).not.toHaveBeenCalled();
    fireEvent.submit(screen.getByRole("search"));
    expect(fn).toHaveBeenCalledWith("invoice", 0, 1000);
    expect(field.value).toBe("  invoice  ");
    expect(screen.getAllByText("Searching…")).toHaveLength(2);
    pending[0].resolve(
      result(
        "invoice",
        Array.from({ length: 500 }, (_, i) => hit(i)),
        1234,
        indexStatus("indexing", 1, 2),
      ),
    );
    await settle();
    screen.getByText("Results for invoice");
    screen.getByText("Showing the first 500 of 1,234. Add terms to narrow the search.");
    screen.getByText("Still indexing — more results may appear.", { exact: false });
    screen.getByRole("listbox", { name: "Search results" });
    expect(screen.queryAllByRole("checkbox")).toHaveLength(0);
    // A result picked before the refresh is let go by it.
    fireEvent.click(screen.getByText("Hit 3"));
    expect(state().selectedId).toBe("1.3");
    fireEvent.click(screen.getByRole("button", { name: "Refresh results" }));
    expect(fn).toHaveBeenCalledTimes(2);
    expect(state().selectedId).toBeNull();
    expect(screen.getByTestId("search-timing").textContent).toBe("1,234 results in 4 ms");
    // Role queries over the whole open screen are slow in jsdom on a busy machine.
  }, 20_000);

  test("blank text clears; A then B shows B; an error shows in the view with its hint", async () => {
    const { fn, pending } = queuedAnswers();
    const { state } = mountOpen({ search: fn });
    const field = screen.getByRole("searchbox");
    const submit = (text) => {
      fireEvent.change(field, { target: { value: text } });
      fireEvent.submit(screen.getByRole("search"));
    };
    submit("a");
    submit("b");
    pending[0].resolve(result("a", [hit(1)]));
    pending[1].resolve(result("b", []));
    await settle();
    screen.getByText("No items match this search.");
    submit("c");
    pending[2].reject({
      code: "INVALID_QUERY",
      title: "Search not understood",
      message: "A quotation mark is not closed.",
      hint: "Try words.",
    });
    await settle();
    const alert = screen.getByRole("alert");
    within(alert).getByText("Try words.");
    submit("   ");
    expect(fn).toHaveBeenCalledTimes(3);
    expect(state().search.active).toBe(false);
    expect(field.value).toBe("");
  });

  test("help opens and closes; Esc closes it first, then clears; a press outside closes it", async () => {
    const { state } = mountOpen({ search: vi.fn(() => new Promise(() => {})) });
    const help = screen.getByRole("button", { name: "Search help" });
    fireEvent.click(help);
    expect(help.getAttribute("aria-expanded")).toBe("true");
    const popover = screen.getByRole("dialog", { name: "Search help" });
    expect(popover.id).toBe("search-help");
    within(popover).getByText("Search syntax");
    // Every operator the query language takes is shown, each with what it means.
    const shown = within(popover)
      .getAllByRole("row")
      .map((row) => [...row.cells].map((cell) => cell.textContent));
    expect(shown).toEqual([
      ["invoice", "Words anywhere (subject, people, body)"],
      ["from:anna", "Sender name or address"],
      ["to:sam@example.com", "To, Cc or Bcc"],
      ['subject:"project atlas"', "Words or phrase in the subject"],
      ["after:2022-01-01 before:2022-12-31", "Date range (sent or received)"],
      ["has:attachment", "Only items with attachments"],
      ["folder:inbox", "Folder name contains"],
    ]);
    within(popover).getByText("Combine terms to narrow results. Press Esc to clear the search.");
    const field = screen.getByRole("searchbox");
    fireEvent.change(field, { target: { value: "x" } });
    fireEvent.submit(screen.getByRole("search"));
    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Search help" })).toBeNull();
    expect(state().search.active).toBe(true);
    fireEvent.click(help);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("dialog", { name: "Search help" })).toBeNull();
    fireEvent.keyDown(field, { key: "Escape" });
    expect(state().search.active).toBe(false);
    expect(field.value).toBe("");
  });
});

describe("export dialog", () => {
  test.each([
    [{ state: "running", done: 0, total: 0 }, null, 0],
    [{ state: "running", done: 3, total: 8 }, 38, 38],
    [{ state: "running", done: 8, total: 8 }, 100, 100],
    [{ state: "running", done: 29, total: 200 }, 15, 15],
    [{ state: "running", done: 23, total: 40 }, 58, 58],
    [{ state: "preparing", done: 0, total: 5 }, null, 0],
  ])("progress of %j: %j beside the text, bar at %d", (figures, pct, bar) => {
    expect(runningPercent(figures)).toBe(pct);
    expect(barPercent(figures)).toBe(bar);
  });

  const summary = {
    exportedItems: 1,
    failedItems: 0,
    skippedItems: 2,
    attachments: { exact: 3, converted: 4, preservedRaw: 1 },
  };
  test.each([
    ["attachments", ["1 email exported", "4 attachments", "2 emails have no attachments"]],
    ["eml", ["1 email exported", "8 attachments", "2 not exported"]],
  ])("summary lines of a %s export", (format, lines) => {
    expect(summaryLines(summary, format)).toEqual(lines);
  });

  test("the form: choices, destination, start, the job view, and closing", async () => {
    const { state, actions, emit, api } = mountOpen({
      pickExportFolder: vi.fn(() => Promise.resolve("C:\\out")),
      startExport: vi.fn(() => new Promise(() => {})),
    });
    act(() => actions().openExport());
    const dialog = screen.getByRole("dialog", { name: "Export archive" });
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "Choose folder…" }));
    within(dialog).getByText("0 selected emails");
    expect(within(dialog).getByRole("radio", { name: "0 selected emails" }).disabled).toBe(true);
    within(dialog).getByRole("radio", { name: "the current folder (450 items)" });
    within(dialog).getByRole("radio", { name: "the whole archive (1,234 items)" });
    within(dialog).getByRole("checkbox", { name: "Include subfolders" });
    expect(within(dialog).getByTestId("export-destination").textContent).toBe("No folder chosen");
    expect(within(dialog).getByRole("button", { name: "Export" }).disabled).toBe(true);
    fireEvent.click(within(dialog).getByRole("button", { name: "Choose folder…" }));
    await settle();
    expect(within(dialog).getByTestId("export-destination").textContent).toBe("C:\\out");
    fireEvent.click(within(dialog).getByRole("button", { name: "Export" }));
    expect(api.startExport).toHaveBeenCalled();
    expect(dialog.getAttribute("aria-busy")).toBe("true");
    emit("export", job(1, "running", { done: 3, total: 8 }));
    expect(screen.getByTestId("export-progress").textContent).toBe("Exporting 3 / 838%");
    screen.getByRole("progressbar", { name: "Export progress" });
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    fireEvent.click(document.querySelector(".export-backdrop"));
    expect(state().export.open).toBe(true);
    const done = {
      ...summary,
      warningsTotal: 1,
      failuresTotal: 1,
      warnings: [{ code: "W", count: 1, example: "w" }],
      failures: [{ code: "F", count: 1, example: "" }],
      outputDir: "C:\\out",
      reportPath: "C:\\out\\export-report.json",
    };
    emit("export", job(1, "completed", { summary: done }));
    screen.getByRole("heading", { name: "Export complete" });
    screen.getByText("1 failure");
    screen.getByText("View warnings (1)");
    screen.getByText("Full details: C:\\out\\export-report.json");
    fireEvent.click(screen.getByRole("button", { name: "Open folder" }));
    expect(api.openOutputFolder).toHaveBeenCalledWith("C:\\out");
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test("Tab and Shift+Tab cycle inside the dialog; a Tab from behind it comes in", () => {
    const { actions } = mountOpen();
    act(() => actions().openExport());
    const dialog = screen.getByRole("dialog", { name: "Export archive" });
    const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement, { key: "Tab", shiftKey });
    const focusedName = () =>
      document.activeElement.getAttribute("aria-label") ?? document.activeElement.closest("label, button")?.textContent;
    // The folder scope is chosen; a radio group is one stop; the disabled Export is none.
    const stops = [
      "the current folder (450 items)",
      "Include subfolders",
      "EML — One .eml file per email, in folders",
      "Choose folder…",
      "Cancel",
    ];
    const forwards = [];
    for (let i = 0; i < stops.length + 1; i += 1) {
      tab();
      forwards.push(focusedName());
    }
    expect(forwards).toEqual([...stops.slice(4), ...stops]);
    tab(true);
    expect(focusedName()).toBe("Choose folder…");
    tab();
    tab();
    expect(focusedName()).toBe(stops[0]);
    tab(true);
    expect(focusedName()).toBe("Cancel");
    expect(dialog.contains(document.activeElement)).toBe(true);

    const field = screen.getByRole("searchbox", { name: "Search the archive" });
    field.focus();
    tab();
    expect(focusedName()).toBe(stops[0]);
    field.focus();
    tab(true);
    expect(focusedName()).toBe("Cancel");
  });

  test("a failed job shows its error and only Close", () => {
    const { emit } = mountOpen();
    emit(
      "export",
      job(2, "failed", {
        error: {
          code: "INTERNAL",
          title: "Something went wrong",
          message: "disk full",
          hint: "",
          sourceUnchanged: true,
        },
      }),
    );
    screen.getByRole("heading", { name: "Export failed" });
    screen.getByText("disk full");
    expect(
      screen
        .getAllByRole("button")
        .filter((b) => b.closest("[role=dialog]"))
        .map((b) => b.textContent),
    ).toEqual(["Close"]);
  });

  test("a job cancelled after a loss reads cancelled and keeps its counts and failures", () => {
    const { emit } = mountOpen();
    const lost = {
      status: "Incomplete",
      lossless: false,
      exportedItems: 2,
      failedItems: 1,
      skippedItems: 5,
      attachments: { exact: 1, converted: 0, preservedRaw: 0 },
      warningsTotal: 0,
      failuresTotal: 1,
      warnings: [],
      failures: [{ code: "ITEM_FAILED", count: 1, example: "item 7 could not be read" }],
      outputDir: "/out",
      reportPath: "/out/export-report.json",
    };
    emit("export", job(2, "cancelled", { done: 8, total: 8, summary: lost }));
    screen.getByRole("heading", { name: "Export cancelled" });
    expect(screen.queryByText("Export complete")).toBeNull();
    expect(
      within(screen.getByTestId("export-summary"))
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["2 emails exported", "1 attachment", "5 not exported", "1 failed"]);
    screen.getByText("1 failure");
    screen.getByText("Full details: /out/export-report.json");
  });
});
