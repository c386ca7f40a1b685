import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { ErrorBoundary } from "../../src/ui/ErrorBoundary.jsx";
import { ScreenSwitch } from "../../src/ui/ScreenSwitch.jsx";
import { ToastStack } from "../../src/ui/Toasts.jsx";
import { ErrorScreen } from "../../src/ui/screens/ErrorScreen.jsx";
import { WelcomeScreen } from "../../src/ui/screens/WelcomeScreen.jsx";
import { attachmentSummary, indexPercent, indexStatusText } from "../../src/ui/indexStatus.js";
import { Icon, folderKindIcon, iconNames, itemKindIcon } from "../../src/ui/icons.jsx";
import { createFakeApi, mountStore, settle } from "./fakeApi.jsx";
import { apiError, indexStatus, opened, sampleArchive } from "./fixtures.js";

const openInitial = (extra = {}) => ({
  phase: "open",
  archive: sampleArchive,
  folders: opened.folders,
  selectedFolderId: "1.10",
  ...extra,
});

function mountScreens(initial, overrides) {
  const fake = createFakeApi(overrides);
  const mounted = mountStore(fake.api, { initial, children: <ScreenSwitch /> });
  return { ...fake, ...mounted };
}

describe("welcome screen", () => {
  test("texts, the focused button and the cards", () => {
    const onChoose = vi.fn();
    render(<WelcomeScreen onChoose={onChoose} version="1.0.0" />);
    expect(screen.getByRole("heading", { name: "Quillmere" })).toBeTruthy();
    screen.getByText("PST Viewer & Exporter");
    screen.getByText(
      "Open your Outlook archive. Free, local and read-only: mail, calendar items, contacts and attachments.",
    );
    screen.getByText("Drop a PST file here");
    screen.getByText("or");
    screen.getByText("Your archive stays on this computer.");
    for (const [title, text] of [
      ["No account needed", "Nothing to sign up for."],
      ["Works offline", "No internet connection is used to read your mail."],
      ["Your original file is never changed", "The archive is opened read-only."],
    ]) {
      screen.getByText(title);
      screen.getByText(text);
    }
    screen.getByText("Version 1.0.0");
    const button = screen.getByRole("button", { name: "Choose PST file…" });
    expect(document.activeElement).toBe(button);
    fireEvent.click(button);
    expect(onChoose).toHaveBeenCalledTimes(1);
  });

  test("no version line before the version is known", () => {
    render(<WelcomeScreen onChoose={() => {}} version={null} />);
    expect(screen.queryByText(/^Version/)).toBeNull();
  });

  test("the zone lights up while dragged over, and a drop hands over the file's name", () => {
    const onDropName = vi.fn();
    render(<WelcomeScreen onChoose={() => {}} onDropName={onDropName} version={null} />);
    const zone = screen.getByTestId("drop-zone");
    fireEvent.dragOver(zone);
    expect(zone.className).toContain("drop-zone-active");
    fireEvent.dragLeave(zone);
    expect(zone.className).not.toContain("drop-zone-active");
    fireEvent.drop(zone, { dataTransfer: { files: [{ name: "Mail.pst" }, { name: "b.pst" }] } });
    expect(onDropName).toHaveBeenCalledWith("Mail.pst");
    fireEvent.drop(zone, { dataTransfer: { files: [] } });
    expect(onDropName).toHaveBeenCalledTimes(1);
  });

  test("the shell's drag highlight lights the zone too", () => {
    render(<WelcomeScreen onChoose={() => {}} dragActive version={null} />);
    expect(screen.getByTestId("drop-zone").className).toContain("drop-zone-active");
  });
});

describe("error screen", () => {
  test("title, message, hint, the unchanged file and the code", () => {
    const onChoose = vi.fn();
    const onBack = vi.fn();
    render(<ErrorScreen error={apiError()} onChoose={onChoose} onBack={onBack} />);
    const alert = screen.getByRole("alert", { name: "Not an Outlook data file" });
    within(alert).getByText("“a.txt” is not a PST file.");
    within(alert).getByText("Pick the .pst file.");
    within(alert).getByText("Your original file was not changed.");
    within(alert).getByText("Error code: NOT_A_PST");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Choose another file" }));
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(onBack).toHaveBeenCalled();
  });

  test("no green line when the file may have changed, no hint line for an empty hint", () => {
    render(<ErrorScreen error={apiError("IO", { hint: "", sourceUnchanged: false })} onChoose={() => {}} />);
    expect(screen.queryByText("Your original file was not changed.")).toBeNull();
    expect(screen.queryByText("Pick the .pst file.")).toBeNull();
    expect(screen.getByRole("alert").querySelectorAll("p")).toHaveLength(2);
    expect(screen.queryByRole("button", { name: "Back" })).toBeNull();
  });
});

describe("screen switch", () => {
  test("the opening screen shows the path and is busy", () => {
    mountScreens({ phase: "opening", openingPath: "C:\\Mail\\big.pst" });
    screen.getByText("Opening archive…");
    screen.getByText("C:\\Mail\\big.pst");
    expect(document.querySelector("[aria-busy=true]")).not.toBeNull();
  });

  test("a failed app_info shows no version on the welcome screen", async () => {
    mountScreens(undefined, { appInfo: vi.fn(() => Promise.reject("no")) });
    await settle();
    expect(screen.queryByText(/^Version/)).toBeNull();
  });

  test("shell drops: over and leave switch the overlay, a drop opens the PST", async () => {
    const fake = mountScreens(openInitial());
    fake.emit("drop", { type: "over" });
    screen.getByText("Drop a PST file here to open it");
    fake.emit("drop", { type: "leave" });
    expect(screen.queryByText("Drop a PST file here to open it")).toBeNull();
    fake.emit("drop", { type: "over" });
    fake.emit("drop", { type: "drop", paths: ["notes.txt", "Archive.PST"] });
    expect(screen.queryByText("Drop a PST file here to open it")).toBeNull();
    expect(fake.api.openArchive).toHaveBeenCalledWith("Archive.PST");
    fake.emit("drop", { type: "drop", paths: [] });
    expect(fake.api.openArchive).toHaveBeenCalledTimes(1);
  });
});

describe("open screen", () => {
  test("header, summary bar and status bar texts", () => {
    mountScreens(openInitial({ index: indexStatus("indexing", 1234, 5000, 7), selection: ["a", "b"] }));
    const header = document.querySelector("header");
    within(header).getByText("Archive.pst");
    expect(within(header).getByText("Archive.pst").getAttribute("title")).toBe("Archive.pst");
    expect(screen.getByTestId("selection-count").textContent).toBe("2 selected×");
    for (const name of ["Export…", "Archive info", "Open another…", "Clear selection"])
      screen.getByRole("button", { name });
    const summary = screen.getByRole("region", { name: "Archive summary" });
    within(summary).getByText("1,234 items");
    within(summary).getByText("3 folders");
    within(summary).getByText("1.5 KB");
    expect(screen.getByTestId("summary-attachments").textContent).toBe("7 attachments so far");
    screen.getByRole("button", { name: "Export all 1,234 emails" });
    screen.getByRole("button", { name: "Extract all attachments" });
    const status = screen.getByTestId("index-status");
    within(status).getByText("Indexing 1,234 / 5,000 — search works on indexed items");
    const bar = screen.getByRole("progressbar", { name: "Indexing progress" });
    expect(bar.getAttribute("aria-valuenow")).toBe("25");
    expect(bar.firstChild.style.width).toBe("25%");
    screen.getByRole("region", { name: "Reading pane" });
  });

  test("an archive of one item in one folder", () => {
    mountScreens(
      openInitial({
        archive: { ...sampleArchive, itemCount: 1, folderCount: 1 },
        index: indexStatus("complete", 1, 1, 1),
      }),
    );
    const summary = screen.getByRole("region", { name: "Archive summary" });
    within(summary).getByText("1 item");
    within(summary).getByText("1 folder");
    expect(screen.getByTestId("summary-attachments").textContent).toBe("1 attachment");
    screen.getByRole("button", { name: "Export all 1 email" });
    screen.getByRole("button", { name: "Extract all 1 attachment" });
    within(document.querySelector("footer")).getByText("1 item");
    screen.getByText("Search index ready · 1 item");
  });

  test("an idle index shows no index part and no Search index row", () => {
    mountScreens(openInitial({ index: indexStatus("idle"), infoOpen: true }));
    expect(screen.queryByTestId("index-status")).toBeNull();
    expect(screen.queryByText("Search index")).toBeNull();
    expect(screen.getByTestId("summary-attachments").textContent).toBe("attachments: counting…");
  });

  test("search timing while a search with a result is active", () => {
    const result = { query: "x", rows: [], total: 1, tookMs: 1500, index: indexStatus("complete") };
    mountScreens(openInitial({ search: { query: "x", active: true, status: "ready", result, error: null } }));
    expect(screen.getByTestId("search-timing").textContent).toBe("1 result in 1,500 ms");
  });

  test.each([
    [
      "a refused query",
      { query: "y", status: "error", error: { code: "INVALID_QUERY", title: "t", message: "m", hint: "" } },
    ],
    ["a query still under way", { query: "y", status: "loading", error: null }],
  ])("no search timing after %s: the last answer was another query's", (_name, search) => {
    const result = { query: "x", rows: [], total: 1, tookMs: 0, index: indexStatus("complete") };
    mountScreens(openInitial({ search: { active: true, result, ...search } }));
    expect(screen.queryByTestId("search-timing")).toBeNull();
  });

  test("the buttons call their actions", async () => {
    const fake = mountScreens(openInitial({ selection: ["1.7"] }));
    fireEvent.click(screen.getByRole("button", { name: "Export…" }));
    expect(fake.state().export).toMatchObject({ open: true, scope: "selection", format: "eml" });
    fireEvent.click(screen.getByRole("button", { name: "Extract all attachments" }));
    expect(fake.state().export).toMatchObject({ scope: "archive", format: "attachments" });
    fireEvent.click(screen.getByRole("button", { name: "Clear selection" }));
    expect(screen.queryByTestId("selection-count")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Open another…" }));
    await settle();
    expect(fake.api.pickArchiveFile).toHaveBeenCalled();
    expect(fake.api.closeArchive).not.toHaveBeenCalled();
  });

  test.each([
    ["no warning", [], null, null],
    [
      "one warning",
      ["The file is cut short: its header says it ends at 9 bytes, but only 4 bytes are present."],
      "The file is cut short: its header says it ends at 9 bytes, but only 4 bytes are present.",
      "Details in Archive info",
    ],
    [
      "three warnings",
      ["First problem.", "Second problem.", "Third problem."],
      "First problem.",
      "2 more in Archive info",
    ],
  ])(
    "the summary bar with %s shows the first on one line and leads to Archive info",
    (_name, warnings, first, button) => {
      const fake = mountScreens(openInitial({ archive: { ...sampleArchive, warnings } }));
      const bar = screen.getByTestId("archive-summary");
      const line = within(bar).queryByTestId("open-warning");
      if (first === null) {
        expect(line).toBeNull();
        return;
      }
      expect(line.querySelector(".open-warning-text").textContent).toBe(first);
      expect(line.querySelector(".open-warning-text").getAttribute("title")).toBe(first);
      fireEvent.click(within(line).getByRole("button", { name: button }));
      expect(fake.state().infoOpen).toBe(true);
      const dialog = screen.getByRole("dialog", { name: "Archive info" });
      for (const text of warnings) within(dialog).getByText(text);
    },
  );

  test("the info panel: rows, warnings, focus, backdrop and Close", () => {
    const archive = {
      ...sampleArchive,
      supportLevel: "experimental",
      warnings: ["Part of the archive's internal index could not be read (2 problem(s))."],
    };
    const fake = mountScreens(openInitial({ archive, index: indexStatus("failed", 1, 2, 0, "disk full") }));
    fireEvent.click(screen.getByRole("button", { name: "Archive info" }));
    const dialog = screen.getByRole("dialog", { name: "Archive info" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "Close" }));
    const rows = [...dialog.querySelectorAll("dt")].map((dt) => [dt.textContent, dt.nextSibling.textContent]);
    expect(rows).toEqual([
      ["File", "Archive.pst"],
      ["Location", "C:\\Mail\\Archive.pst"],
      ["Size", "1.5 KB"],
      ["Format", "Outlook data file (Unicode PST)"],
      ["Folders", "3"],
      ["Items", "1,234"],
      ["Hidden items (views, rules)", "5"],
      ["Opened in", "1,500 ms"],
      ["Search index", "Indexing failed: disk full — browsing still works"],
    ]);
    within(dialog).getByText("Support for this file type is experimental. Some items may be missing.");
    within(dialog).getByText("Problems found while opening");
    within(dialog).getByText(archive.warnings[0]);
    within(dialog).getByText("Your archive stays on this computer. The file is opened read-only and is never changed.");
    fireEvent.keyDown(document.activeElement, { key: "Tab" });
    fireEvent.keyDown(document.activeElement, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "Close" }));
    fireEvent.click(dialog);
    expect(fake.state().infoOpen).toBe(true);
    fireEvent.click(dialog.parentElement);
    expect(fake.state().infoOpen).toBe(false);
  });

  test("Esc closes the info panel first, then clears the search; Ctrl+F is taken", () => {
    const search = { query: "x", active: true, status: "loading", result: null, error: null };
    const fake = mountScreens(openInitial({ infoOpen: true, search }));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(fake.state().infoOpen).toBe(false);
    expect(fake.state().search.active).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(fake.state().search.active).toBe(false);
    const find = new KeyboardEvent("keydown", { key: "F", ctrlKey: true, shiftKey: true, cancelable: true });
    window.dispatchEvent(find);
    expect(find.defaultPrevented).toBe(true);
  });

  test.each(["welcome", "opening", "error"])("Ctrl+F on the %s screen is left alone", (phase) => {
    mountScreens({ phase, error: phase === "error" ? apiError() : null });
    const find = new KeyboardEvent("keydown", { key: "f", ctrlKey: true, cancelable: true });
    window.dispatchEvent(find);
    expect(find.defaultPrevented).toBe(false);
  });
});

describe("index status words", () => {
  test.each([
    [null, null],
    [indexStatus("idle"), null],
    [indexStatus("indexing", 1234, 5000), "Indexing 1,234 / 5,000 — search works on indexed items"],
    [indexStatus("complete", 9000, 9000), "Search index ready · 9,000 items"],
    [indexStatus("cancelled", 10, 20), "Indexing stopped at 10 / 20 — search covers indexed items only"],
    [indexStatus("failed", 0, 0, 0, "disk full"), "Indexing failed: disk full — browsing still works"],
    [indexStatus("failed", 0, 0, 0, ""), "Indexing failed — browsing still works"],
  ])("%j", (status, text) => {
    expect(indexStatusText(status)).toBe(text);
  });

  test.each([
    [1234, 5000, 25],
    [1, 200, 1],
    [29, 200, 15],
    [57, 200, 29],
    [5, 0, 0],
    [300, 200, 100],
  ])("%i of %i is %i %%", (indexed, total, percent) => {
    expect(indexPercent(indexStatus("indexing", indexed, total))).toBe(percent);
  });

  test.each([
    [null, "attachments: counting…", false],
    [indexStatus("indexing", 1, 2, 1), "1 attachments so far", false],
    [indexStatus("complete", 1, 1, 1), "1 attachment", true],
    [indexStatus("complete", 1, 1, 1234), "1,234 attachments", true],
    [indexStatus("cancelled", 1, 2, 7), "7 attachments (counted so far)", false],
    [indexStatus("failed", 1, 2, 1), "1 attachment (counted so far)", false],
  ])("attachments of %j", (status, text, final) => {
    expect(attachmentSummary(status)).toEqual({ text, final });
  });
});

describe("toasts", () => {
  test("success leaves after 6 s and warning after 12 s; others coming and going restart nothing", () => {
    vi.useFakeTimers();
    const onDismiss = vi.fn();
    const first = [
      { id: 1, tone: "success", title: "Saved", detail: "a · 1 B" },
      { id: 2, tone: "warning", title: "Careful", detail: "line one\nline two" },
    ];
    const { rerender } = render(<ToastStack toasts={first} onDismiss={onDismiss} />);
    expect(screen.getByRole("status").getAttribute("aria-live")).toBe("polite");
    act(() => vi.advanceTimersByTime(3000));
    rerender(
      <ToastStack toasts={[...first, { id: 3, tone: "info", title: "New", detail: "" }]} onDismiss={onDismiss} />,
    );
    act(() => vi.advanceTimersByTime(2999));
    expect(onDismiss).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onDismiss).toHaveBeenCalledWith(1);
    // The third toast came at 3 s and goes at 9 s; the warning goes at 12 s.
    act(() => vi.advanceTimersByTime(2999));
    expect(onDismiss.mock.calls.map(([id]) => id)).toEqual([1]);
    act(() => vi.advanceTimersByTime(1));
    expect(onDismiss.mock.calls.map(([id]) => id)).toEqual([1, 3]);
    act(() => vi.advanceTimersByTime(2999));
    expect(onDismiss.mock.calls.map(([id]) => id)).toEqual([1, 3]);
    act(() => vi.advanceTimersByTime(1));
    expect(onDismiss.mock.calls.map(([id]) => id)).toEqual([1, 3, 2]);
  });

  test("a dismissed toast cancels its timer; the Dismiss button calls with the id", () => {
    vi.useFakeTimers();
    const onDismiss = vi.fn();
    const toast = { id: 4, tone: "error", title: "Failed", detail: "" };
    const { rerender } = render(<ToastStack toasts={[toast]} onDismiss={onDismiss} />);
    expect(screen.getAllByTestId("toast")[0].querySelectorAll(".toast-detail")).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(onDismiss).toHaveBeenCalledWith(4);
    rerender(<ToastStack toasts={[]} onDismiss={onDismiss} />);
    act(() => vi.advanceTimersByTime(20_000));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  test("a toast outlives a change of screen", () => {
    vi.useFakeTimers();
    const fake = mountScreens(undefined);
    act(() => fake.actions().toast({ tone: "warning", title: "Stays", detail: "" }));
    act(() => {
      fake.actions().openPath("C:\\a.pst");
    });
    screen.getByText("Opening archive…");
    act(() => vi.advanceTimersByTime(11_999));
    screen.getByText("Stays");
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText("Stays")).toBeNull();
  });
});

describe("error boundary", () => {
  function Broken() {
    throw new Error("the list could not be drawn");
  }

  test("a failure while rendering shows its screen with the message and logs it", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <ErrorBoundary>
        <Broken />
      </ErrorBoundary>,
    );
    const alert = screen.getByRole("alert", { name: "Something went wrong" });
    within(alert).getByText("This window could not be displayed. Your original file was not changed.");
    within(alert).getByText("the list could not be drawn");
    screen.getByRole("button", { name: "Reload the window" });
    expect(log.mock.calls.some((call) => call[0] === "The window could not be displayed:")).toBe(true);
  });
});

describe("icons", () => {
  test("line art, hidden, never focusable", () => {
    const { container } = render(<Icon name="warningTriangle" size={24} />);
    const svg = container.querySelector("svg");
    expect(svg.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.getAttribute("focusable")).toBe("false");
    expect(svg.getAttribute("stroke-width")).toBe("1.8");
    expect(svg.getAttribute("width")).toBe("24");
    expect(iconNames).toHaveLength(11);
  });

  test("choosers by kind", () => {
    expect(["calendar", "contacts", "tasks", "notes", "journal", "mail", "other"].map(folderKindIcon)).toEqual([
      "calendar",
      "person",
      "boxTick",
      "notePage",
      "notePage",
      "envelope",
      "folder",
    ]);
    expect(
      ["meeting", "appointment", "contact", "distribution-list", "task", "note", "journal", "email", "report"].map(
        itemKindIcon,
      ),
    ).toEqual(["calendar", "calendar", "person", "person", "boxTick", "notePage", "notePage", "envelope", "envelope"]);
  });
});
