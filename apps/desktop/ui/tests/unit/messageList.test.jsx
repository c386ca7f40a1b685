import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { MessageList } from "../../src/views/MessageList.jsx";
import { FolderItemsView, folderEmptyText } from "../../src/views/FolderItemsView.jsx";
import { keyTarget, pageStep, renderedWindow, requestedRange, scrollToShow } from "../../src/views/listWindow.js";
import { createFakeApi, mountStore, queuedAnswers, settle } from "./fakeApi.jsx";
import { opened, sampleArchive } from "./fixtures.js";

const row = (i, extra = {}) => ({
  id: `1.${1000 + i}`,
  folderId: "1.10",
  kind: "email",
  subject: `Subject ${i}`,
  from: `Sender ${i}`,
  date: null,
  hasAttachments: false,
  sizeBytes: 10,
  ...extra,
});

function viewportOf(height) {
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(height);
}

function mountList(props) {
  const onSelect = vi.fn();
  const onRangeChange = vi.fn();
  const rows = props.rows ?? [];
  const all = {
    count: rows.length,
    getRow: (i) => rows[i],
    selectedId: null,
    onSelect,
    label: "Items in Inbox",
    ...props,
  };
  const view = render(<MessageList {...all} />);
  const rerender = (changes) => view.rerender(<MessageList {...all} {...changes} />);
  return { onSelect, onRangeChange, rerender, list: () => screen.queryByTestId("message-list") };
}

const renderedIndices = () =>
  screen.queryAllByTestId("message-row").map((el) => Number(el.getAttribute("aria-posinset")) - 1);

describe("list arithmetic", () => {
  test.each([
    // scrollTop, height, count -> first, last
    [0, 520, 100_000, 0, 19],
    [190 * 52, 31 * 52, 450, 180, 230],
    [420 * 52, 520, 450, 410, 439],
    [440 * 52, 520, 450, 430, 449],
    [0, 0, 5, 0, 4],
    [26, 52, 100, 0, 11],
  ])("window at %d px, %d px tall, %d rows", (top, height, count, first, last) => {
    expect(renderedWindow(top, height, count)).toEqual({ first, last });
  });

  test.each([
    [180, 230, 450, [180, 281]],
    [420, 449, 450, [420, 450]],
  ])("rows %d..%d of %d ask for %j", (first, last, count, range) => {
    expect(requestedRange(first, last, count)).toEqual(range);
  });

  test.each([
    [520, 9],
    [100, 1],
    [0, 1],
    [undefined, 9],
  ])("a %j px viewport steps %d rows", (height, step) => {
    expect(pageStep(height)).toBe(step);
  });

  test.each([
    ["ArrowDown", 3, 0, 4],
    ["ArrowDown", -1, 40, 40],
    ["ArrowUp", 3, 0, 2],
    ["ArrowUp", -1, 40, 40],
    ["PageDown", 3, 0, 12],
    ["PageUp", 3, 0, -6],
    ["Home", 50, 40, 0],
    ["End", 50, 40, 99],
    ["a", 3, 0, null],
  ])("%s from selected %d, first rendered %d goes to %j", (key, selected, first, target) => {
    expect(keyTarget(key, { selected, first, count: 100, step: 9 })).toBe(target);
  });

  test.each([
    // index, scrollTop, height -> new scrollTop or null
    [5, 0, 520, null],
    [9, 0, 520, 0],
    [10, 0, 520, 52],
    [2, 104, 520, 104],
    [1, 104, 520, 52],
    [99, 0, 520, 99 * 52 + 52 - 520],
  ])("row %d at %d px in %d px scrolls to %j", (index, top, height, expected) => {
    expect(scrollToShow(index, top, height)).toBe(expected);
  });
});

describe("message list", () => {
  test.each([
    [600_000, null],
    [612_345, "The list shows the first 600,000 of 612,345 items."],
  ])("a list of %d items says whether it is cut: %j", (count, note) => {
    viewportOf(520);
    mountList({ count, rows: [row(0)] });
    expect(screen.queryByTestId("list-limit")?.textContent ?? null).toBe(note);
    expect(screen.getByTestId("message-list").querySelector(".list-spacer").style.height).toBe(`${600_000 * 52}px`);
  });

  test("an empty list shows its text only and asks for nothing", () => {
    const { onRangeChange, list } = mountList({ count: 0, onRangeChange: vi.fn() });
    screen.getByText("This folder is empty.");
    expect(list()).toBeNull();
    expect(onRangeChange).not.toHaveBeenCalled();
  });

  test("only the window exists; rows carry their places; placeholders stand in", () => {
    viewportOf(520);
    const rows = [row(0), row(1, { from: "", subject: "", hasAttachments: true, kind: "meeting" })];
    const onRangeChange = vi.fn();
    mountList({ count: 100_000, rows, selectedId: "1.1001", onRangeChange });
    const list = screen.getByRole("listbox", { name: "Items in Inbox" });
    expect(list.tabIndex).toBe(0);
    expect(list.getAttribute("aria-activedescendant")).toBe("row-1");
    expect(list.firstChild.style.height).toBe(`${100_000 * 52}px`);
    expect(renderedIndices()).toEqual([...Array(20).keys()]);
    expect(onRangeChange).toHaveBeenLastCalledWith(0, 70);
    const second = screen.getAllByRole("option")[1];
    expect(second.id).toBe("row-1");
    expect(second.getAttribute("aria-selected")).toBe("true");
    expect(second.getAttribute("aria-setsize")).toBe("100000");
    expect(second.style.top).toBe("52px");
    within(second).getByText("(no sender)");
    within(second).getByText("(no subject)");
    within(second).getByText("Meeting request");
    within(second).getByText("Has attachments");
    expect(within(second).getByTitle("Has attachments")).toBeTruthy();
    const placeholder = screen.getAllByRole("option", { hidden: true })[2];
    expect(placeholder.querySelector("[aria-hidden=true].row-placeholder")).not.toBeNull();
    expect(placeholder.querySelector("input")).toBeNull();
  });

  test("scrolling moves the window and asks for the rendered rows plus the look-ahead", () => {
    viewportOf(31 * 52);
    const onRangeChange = vi.fn();
    const { list } = mountList({ count: 450, onRangeChange });
    act(() => {
      list().scrollTop = 190 * 52;
      fireEvent.scroll(list());
    });
    expect(renderedIndices()[0]).toBe(180);
    expect(renderedIndices().at(-1)).toBe(230);
    expect(onRangeChange).toHaveBeenLastCalledWith(180, 281);
  });

  test("clicks select arrived rows only; a checkbox ticks without selecting", () => {
    viewportOf(520);
    const onToggleSelect = vi.fn();
    const { onSelect } = mountList({
      count: 3,
      rows: [row(0), row(1)],
      onToggleSelect,
      selectedIds: new Set(["1.1001"]),
    });
    fireEvent.click(screen.getAllByRole("option", { hidden: true })[2]);
    expect(onSelect).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText("Subject 0"));
    expect(onSelect).toHaveBeenCalledWith(row(0), 0);
    const box = screen.getByRole("checkbox", { name: "Select Subject 1" });
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    expect(onToggleSelect).toHaveBeenCalledWith("1.1001");
    expect(onSelect).toHaveBeenCalledTimes(1);
  });

  // Each case: selected index, key, the index then selected (null: none), and the scroll after.
  test.each([
    [3, "PageDown", 4, 0],
    [3, "ArrowDown", 4, 0],
    [3, "ArrowUp", 2, 0],
    [null, "ArrowDown", 0, 0],
    [null, "ArrowUp", 0, 0],
    [2, "Home", 0, 0],
    [0, "End", 4, 0],
  ])("five rows, selected %j: %s selects %j", (selected, key, expected, scroll) => {
    viewportOf(520);
    const rows = [0, 1, 2, 3, 4].map((i) => row(i));
    const { onSelect, list } = mountList({ count: 5, rows, selectedId: selected === null ? null : rows[selected].id });
    expect(fireEvent.keyDown(list(), { key })).toBe(false);
    expect(onSelect).toHaveBeenCalledWith(rows[expected], expected);
    expect(list().scrollTop).toBe(scroll);
  });

  test("End in a large list scrolls to the last row and selects nothing until its page is there", () => {
    viewportOf(520);
    const rows = [row(0)];
    const { onSelect, list, rerender } = mountList({ count: 100_000, rows, selectedId: rows[0].id });
    fireEvent.keyDown(list(), { key: "End" });
    expect(list().scrollTop).toBe(100_000 * 52 - 520);
    expect(renderedIndices().at(-1)).toBe(99_999);
    expect(onSelect).not.toHaveBeenCalled();
    rows[99_999] = row(99_999);
    rerender({ getRow: (i) => rows[i] });
    fireEvent.keyDown(list(), { key: "End" });
    expect(onSelect).toHaveBeenCalledWith(rows[99_999], 99_999);
  });

  test.each([
    ["a folder list with the selected row rendered toggles", true, 1, true],
    ["a search list toggles nothing", false, 1, false],
    ["the selected row out of the window toggles nothing", true, 500, false],
  ])("Space: %s", (_name, withToggle, selected, toggles) => {
    viewportOf(520);
    const rows = [];
    rows[1] = row(1);
    rows[500] = row(500);
    const onToggleSelect = vi.fn();
    const { list } = mountList({
      count: 1000,
      rows,
      selectedId: rows[selected].id,
      onToggleSelect: withToggle ? onToggleSelect : undefined,
    });
    expect(fireEvent.keyDown(list(), { key: " " })).toBe(!toggles);
    expect(onToggleSelect).toHaveBeenCalledTimes(toggles ? 1 : 0);
  });

  test.each([
    [["Inbox", "Receipts"], "Receipts"],
    [[], null],
  ])("a search row in %j shows its folder %j; a folder row shows none", (folderPath, shown) => {
    viewportOf(520);
    mountList({ count: 2, rows: [row(0, { folderPath }), row(1)] });
    const options = screen.getAllByRole("option");
    expect(options[0].querySelector(".row-folder")?.textContent ?? null).toBe(shown);
    expect(options[1].querySelector(".row-folder")).toBeNull();
  });
});

describe("folder items view", () => {
  test.each([
    ["mail", "This folder is empty."],
    ["calendar", "No calendar items in this folder."],
    ["contacts", "No contacts in this folder."],
    ["tasks", "No outlook items in this folder."],
    ["notes", "No outlook items in this folder."],
    ["journal", "No outlook items in this folder."],
    ["other", "No outlook items in this folder."],
  ])("a %s folder's empty text", (kind, text) => {
    expect(folderEmptyText(kind)).toBe(text);
  });

  const openState = (folders, selectedFolderId) => ({
    phase: "open",
    archive: sampleArchive,
    folders,
    selectedFolderId,
  });

  test("an empty folder asks for page 0 anyway, and shows rows once the page reports some", async () => {
    viewportOf(520);
    const { fn, pending } = queuedAnswers();
    const folders = [{ ...opened.folders[0], itemCount: 0, children: [] }];
    const fake = createFakeApi({ listMessages: fn });
    const { state } = mountStore(fake.api, { initial: openState(folders, "1.10"), children: <FolderItemsView /> });
    screen.getByText("This folder is empty.");
    expect(screen.queryByRole("button", { name: "Export folder…" })).toBeNull();
    expect(fn).toHaveBeenCalledWith("1.10", 0, 200);
    pending[0].resolve({ folderId: "1.10", total: 2, offset: 0, rows: [row(0), row(1)] });
    await settle();
    expect(state().pages["1.10"].total).toBe(2);
    screen.getByRole("listbox", { name: "Items in Inbox" });
    screen.getByText("Subject 1");
    screen.getByText("2");
    screen.getByRole("button", { name: "Export folder…" });
  });

  test("header before any page, and no folder selected", () => {
    const fake = createFakeApi();
    const first = mountStore(fake.api, { initial: openState(opened.folders, "1.12"), children: <FolderItemsView /> });
    screen.getByText("Calendar");
    screen.getByText("3");
    fireEvent.click(screen.getByRole("button", { name: "Export folder…" }));
    expect(first.state().export).toMatchObject({ open: true, scope: "folder" });
    first.unmount();
    mountStore(fake.api, { initial: openState(opened.folders, null), children: <FolderItemsView /> });
    screen.getByText("No folder selected");
    screen.getByText("Choose a folder on the left.");
  });
});
