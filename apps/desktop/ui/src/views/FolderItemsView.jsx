// The middle column while no search is active: the selected folder's header and its item list,
// loaded page by page as the rows come into view.
import { useCallback, useEffect, useMemo } from "react";
import { findFolder, formatCount, kindLabels } from "../format/index.js";
import { useArchive } from "../state/ArchiveProvider.jsx";
import { kPageSize } from "../state/paging.js";
import { kFolderEmptyText, MessageList } from "./MessageList.jsx";
import "../styles/views.css";

const kNounByFolderKind = { calendar: "appointment", contacts: "contact" };

export function folderEmptyText(kind) {
  if (kind === "mail") return kFolderEmptyText;
  const noun = Object.hasOwn(kNounByFolderKind, kind) ? kNounByFolderKind[kind] : "other";
  return `No ${kindLabels[noun].toLowerCase()}s in this folder.`;
}

export function FolderItemsView() {
  const { state, actions } = useArchive();
  const folderId = state.selectedFolderId;
  const folder = findFolder(state.folders, folderId);
  const entry = folderId !== null && Object.hasOwn(state.pages, folderId) ? state.pages[folderId] : null;
  const count = entry !== null ? entry.total : folder !== null ? folder.itemCount : 0;
  const { ensureRange, openExport, selectMessage, toggleSelect } = actions;

  // The first page, also for a folder the tree counts as empty: its count may be out of date.
  useEffect(() => {
    if (folderId !== null) ensureRange(folderId, 0, kPageSize);
  }, [folderId, ensureRange]);

  const onRangeChange = useCallback(
    (start, end) => {
      if (folderId !== null) ensureRange(folderId, start, end);
    },
    [folderId, ensureRange],
  );
  const rows = entry !== null ? entry.rows : null;
  const getRow = useCallback(
    (index) => (rows !== null && Object.hasOwn(rows, index) ? rows[index] : undefined),
    [rows],
  );
  const onSelect = useCallback((row) => selectMessage(row.id), [selectMessage]);
  const selectedIds = useMemo(() => new Set(state.selection), [state.selection]);

  return (
    <div className="items-view">
      <div className="items-header">
        <span className="items-title">{folder !== null ? folder.name : "No folder selected"}</span>
        {folder !== null && count > 0 && (
          <button type="button" className="button-text-small" onClick={() => openExport("folder")}>
            Export folder…
          </button>
        )}
        {folder !== null && <span className="items-count tabular">{formatCount(count)}</span>}
      </div>
      {folder === null ? (
        <p className="items-hint">Choose a folder on the left.</p>
      ) : (
        <MessageList
          key={folder.id}
          count={count}
          getRow={getRow}
          selectedId={state.selectedId}
          onSelect={onSelect}
          onRangeChange={onRangeChange}
          selectedIds={selectedIds}
          onToggleSelect={toggleSelect}
          label={`Items in ${folder.name}`}
          emptyText={folderEmptyText(folder.kind)}
        />
      )}
    </div>
  );
}
