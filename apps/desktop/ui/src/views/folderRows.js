// The folder tree's rows as the user sees them: which folders are open at first, the visible rows
// in depth-first order, and the one row that holds the tab stop.

// Explicit stacks rather than recursion: the tree comes from the archive and may be deep.

// Every folder, at any depth, that has at least one child.
export function foldersWithChildren(folders) {
  const ids = new Set();
  const stack = [...folders];
  while (stack.length > 0) {
    const folder = stack.pop();
    const children = folder.children;
    if (children.length > 0) {
      ids.add(folder.id);
      for (const child of children) stack.push(child);
    }
  }
  return ids;
}

// The visible rows: each folder with its depth and parent, followed by its children only while it
// is open.
export function visibleRows(folders, openIds) {
  const rows = [];
  const stack = [];
  const push = (list, depth, parentId) => {
    for (let i = list.length - 1; i >= 0; i -= 1) stack.push({ folder: list[i], depth, parentId });
  };
  push(folders, 0, null);
  while (stack.length > 0) {
    const row = stack.pop();
    const children = row.folder.children;
    const hasChildren = children.length > 0;
    const open = hasChildren && openIds.has(row.folder.id);
    rows.push({ ...row, hasChildren, open });
    if (open) push(children, row.depth + 1, row.folder.id);
  }
  return rows;
}

// The row with tabIndex 0: the focused row, else the selected one, else the first, as visible.
export function tabStopId(rows, focusId, selectedId) {
  if (rows.length === 0) return null;
  if (focusId !== null && rows.some((row) => row.folder.id === focusId)) return focusId;
  if (selectedId !== null && rows.some((row) => row.folder.id === selectedId)) return selectedId;
  return rows[0].folder.id;
}

// What a key does on a row: a focus move, an open or close, a selection, or null for nothing of
// the tree's keys (the browser keeps the key then).
export function treeKeyAction(key, rows, position) {
  const row = rows[position];
  const focus = (target) => ({
    kind: "focus",
    id: target >= 0 && target < rows.length ? rows[target].folder.id : null,
  });
  switch (key) {
    case "ArrowDown":
      return focus(position + 1);
    case "ArrowUp":
      return focus(position - 1);
    case "Home":
      return focus(0);
    case "End":
      return focus(rows.length - 1);
    case "ArrowRight":
      if (!row.hasChildren) return { kind: "none" };
      return row.open ? focus(position + 1) : { kind: "open", id: row.folder.id };
    case "ArrowLeft": {
      if (row.hasChildren && row.open) return { kind: "close", id: row.folder.id };
      return { kind: "focus", id: row.parentId };
    }
    case "Enter":
    case " ":
      return { kind: "select", id: row.folder.id };
    default:
      return null;
  }
}
