import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { FolderTree } from "../../src/views/FolderTree.jsx";
import { foldersWithChildren, visibleRows } from "../../src/views/folderRows.js";

const node = (id, name, path, children = [], extra = {}) => ({
  id,
  name,
  path,
  kind: "mail",
  itemCount: 0,
  children,
  ...extra,
});
// A ─ B ─ C ─ D, and E beside A.
const tree = [
  node(
    "a",
    "A",
    ["A"],
    [node("b", "B", ["A", "B"], [node("c", "C", ["A", "B", "C"], [node("d", "D", ["A", "B", "C", "D"])])])],
    { itemCount: 1234567 },
  ),
  node("e", "E", ["E"], [], { kind: "calendar" }),
];

function mount(selectedId = "a", folders = tree) {
  const onSelect = vi.fn();
  render(<FolderTree folders={folders} selectedId={selectedId} onSelect={onSelect} />);
  const row = (name) =>
    screen.getAllByRole("treeitem").find((el) => el.querySelector(".tree-name").textContent === name);
  return { onSelect, row };
}

const names = () => screen.getAllByRole("treeitem").map((el) => el.querySelector(".tree-name").textContent);
const tabStop = () =>
  screen
    .getAllByRole("treeitem")
    .filter((el) => el.tabIndex === 0)
    .map((el) => el.querySelector(".tree-name").textContent);

describe("folder tree", () => {
  test("every folder with children starts open; levels, tooltip, padding, counts and the tab stop", () => {
    const { row } = mount("a");
    expect(screen.getByRole("navigation", { name: "Folders" })).toBeTruthy();
    expect(screen.getByRole("tree", { name: "Folders" })).toBeTruthy();
    expect(names()).toEqual(["A", "B", "C", "D", "E"]);
    expect(tabStop()).toEqual(["A"]);
    const d = row("D");
    expect(d.getAttribute("aria-level")).toBe("4");
    expect(d.style.paddingLeft).toBe("46px");
    expect(row("A").style.paddingLeft).toBe("4px");
    expect(d.getAttribute("title")).toBe("A › B › C › D");
    expect(d.hasAttribute("aria-expanded")).toBe(false);
    expect(row("A").getAttribute("aria-expanded")).toBe("true");
    expect(row("A").getAttribute("aria-selected")).toBe("true");
    expect(row("E").getAttribute("aria-selected")).toBe("false");
    expect(row("A").textContent).toContain("1,234,567");
    expect(row("E").querySelector(".tree-count")).toBeNull();
    expect(row("E").querySelector("svg").getAttribute("data-icon")).toBe("calendar");
    expect(screen.getByRole("button", { name: "Collapse A" }).tabIndex).toBe(-1);
  });

  test("with no selection the first row is the tab stop and nothing is selected", () => {
    mount(null);
    expect(tabStop()).toEqual(["A"]);
    expect(screen.getAllByRole("treeitem").every((el) => el.getAttribute("aria-selected") === "false")).toBe(true);
  });

  // Each case: the focused row, the keys pressed, the focused row after, the visible rows after.
  test.each([
    ["ArrowDown moves down", "A", ["ArrowDown", "ArrowDown"], "C", "ABCDE"],
    ["ArrowDown on the last row stays", "E", ["ArrowDown"], "E", "ABCDE"],
    ["ArrowUp on the first row stays", "A", ["ArrowUp"], "A", "ABCDE"],
    ["Home and End", "C", ["End"], "E", "ABCDE"],
    ["Home", "D", ["Home"], "A", "ABCDE"],
    ["ArrowLeft closes an open folder, focus stays", "B", ["ArrowLeft"], "B", "ABE"],
    ["ArrowLeft on a closed folder goes to the parent", "B", ["ArrowLeft", "ArrowLeft"], "A", "ABE"],
    ["ArrowLeft on a leaf goes to the parent", "D", ["ArrowLeft"], "C", "ABCDE"],
    ["ArrowLeft on a top leaf does nothing", "E", ["ArrowLeft"], "E", "ABCDE"],
    [
      "ArrowRight opens a closed folder, then goes to its first child",
      "B",
      ["ArrowLeft", "ArrowRight", "ArrowRight"],
      "C",
      "ABCDE",
    ],
    ["ArrowRight on a leaf does nothing", "D", ["ArrowRight"], "D", "ABCDE"],
  ])("%s", (_name, start, keys, focused, visible) => {
    const { row, onSelect } = mount("a");
    act(() => row(start).focus());
    for (const key of keys) {
      const event = fireEvent.keyDown(document.activeElement, { key });
      expect(event).toBe(false); // the default action is suppressed, also when nothing moves
    }
    expect(document.activeElement).toBe(row(focused));
    expect(tabStop()).toEqual([focused]);
    expect(names().join("")).toBe(visible);
    expect(onSelect).not.toHaveBeenCalled();
  });

  test.each([["Enter"], [" "]])("%j selects the focused folder; other keys are left alone", (key) => {
    const { row, onSelect } = mount("a");
    act(() => row("C").focus());
    expect(fireEvent.keyDown(row("C"), { key })).toBe(false);
    expect(onSelect).toHaveBeenCalledWith("c");
    expect(fireEvent.keyDown(row("C"), { key: "x" })).toBe(true);
  });

  test("a click selects; the toggle only opens and closes; focus from a click moves the tab stop", () => {
    const { row, onSelect } = mount("a");
    fireEvent.click(row("E"));
    expect(onSelect).toHaveBeenCalledWith("e");
    const toggle = screen.getByRole("button", { name: "Collapse B" });
    fireEvent.click(toggle);
    expect(onSelect).toHaveBeenCalledTimes(1);
    expect(names().join("")).toBe("ABE");
    expect(screen.getByRole("button", { name: "Expand B" })).toBeTruthy();
    fireEvent.focus(row("E"));
    expect(tabStop()).toEqual(["E"]);
  });

  test("closing a folder above the tab stop moves it to the selected row, else the first", () => {
    const { row } = mount("b");
    act(() => row("D").focus());
    fireEvent.click(screen.getByRole("button", { name: "Collapse B" }));
    expect(tabStop()).toEqual(["B"]);
    fireEvent.click(screen.getByRole("button", { name: "Collapse A" }));
    expect(tabStop()).toEqual(["A"]);
  });

  test("a very deep tree is walked without recursion", () => {
    let deep = node("x0", "x0", ["x0"]);
    const top = deep;
    for (let i = 1; i < 100_000; i += 1) {
      const child = node(`x${i}`, `x${i}`, [`x${i}`]);
      deep.children = [child];
      deep = child;
    }
    const open = foldersWithChildren([top]);
    expect(open.size).toBe(99_999);
    const rows = visibleRows([top], open);
    expect(rows).toHaveLength(100_000);
    expect(rows[99_999]).toMatchObject({ depth: 99_999, parentId: "x99998", hasChildren: false });
  });
});
