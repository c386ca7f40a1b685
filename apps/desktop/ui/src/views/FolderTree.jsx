// The left column: the archive's folders as an ARIA tree. Clicks, Enter and Space select; the arrow
// keys, Home and End move the keyboard focus and open or close folders without selecting.
import { useMemo, useRef, useState } from "react";
import { formatCount } from "../format/index.js";
import { Icon, folderKindIcon } from "../ui/icons.jsx";
import { foldersWithChildren, tabStopId, treeKeyAction, visibleRows } from "./folderRows.js";
import "../styles/views.css";

export const kPathSeparator = " \u203a ";
const kIndentPx = 14;
const kBaseIndentPx = 4;

export function FolderTree({ folders, selectedId, onSelect }) {
  // The open set and the focus id start from the tree and the selection given at creation.
  const [openIds, setOpenIds] = useState(() => foldersWithChildren(folders));
  const [focusId, setFocusId] = useState(selectedId ?? null);
  const rowElements = useRef(new Map());
  const rows = useMemo(() => visibleRows(folders, openIds), [folders, openIds]);
  const tabStop = tabStopId(rows, focusId, selectedId ?? null);

  const flip = (id, open) =>
    setOpenIds((current) => {
      if (current.has(id) === open) return current;
      const next = new Set(current);
      if (open) next.add(id);
      else next.delete(id);
      return next;
    });

  const moveFocus = (id) => {
    if (id === null) return;
    setFocusId(id);
    rowElements.current.get(id)?.focus();
  };

  const onKeyDown = (event, position) => {
    // Keys that reach a row from its toggle are the row's keys too.
    const action = treeKeyAction(event.key, rows, position);
    if (action === null) return;
    event.preventDefault();
    if (action.kind === "focus") moveFocus(action.id);
    else if (action.kind === "open") flip(action.id, true);
    else if (action.kind === "close") flip(action.id, false);
    else if (action.kind === "select") onSelect(action.id);
  };

  return (
    <nav className="folder-tree" aria-label="Folders">
      <div role="tree" aria-label="Folders">
        {rows.map((row, position) => {
          const { folder, depth, hasChildren, open } = row;
          const { path, itemCount: count } = folder;
          return (
            <div
              key={folder.id}
              ref={(element) => {
                if (element) rowElements.current.set(folder.id, element);
                else rowElements.current.delete(folder.id);
              }}
              role="treeitem"
              className="tree-row"
              aria-level={depth + 1}
              aria-selected={folder.id === selectedId}
              aria-expanded={hasChildren ? open : undefined}
              tabIndex={folder.id === tabStop ? 0 : -1}
              title={path.join(kPathSeparator)}
              style={{ paddingLeft: `${kBaseIndentPx + kIndentPx * depth}px` }}
              onFocus={() => setFocusId(folder.id)}
              onClick={() => onSelect(folder.id)}
              onKeyDown={(event) => onKeyDown(event, position)}
            >
              {hasChildren ? (
                <button
                  type="button"
                  className="tree-toggle"
                  tabIndex={-1}
                  aria-label={`${open ? "Collapse" : "Expand"} ${folder.name}`}
                  onClick={(event) => {
                    event.stopPropagation();
                    flip(folder.id, !open);
                  }}
                >
                  <Icon name="chevron" size={12} className={open ? "tree-chevron tree-chevron-open" : "tree-chevron"} />
                </button>
              ) : (
                <span className="tree-toggle-space" />
              )}
              <Icon name={folderKindIcon(folder.kind)} size={16} className="tree-icon" />
              <span className="tree-name">{folder.name}</span>
              {count > 0 && <span className="tree-count tabular">{formatCount(count)}</span>}
            </div>
          );
        })}
      </div>
    </nav>
  );
}
