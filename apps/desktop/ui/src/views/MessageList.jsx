// The virtual item list of fixed 52 px rows, for folder lists and search results. Only the rows in
// the viewport and ten on either side exist in the document; the list asks for the rendered rows
// plus a look-ahead through `onRangeChange`, and placeholders stand in until their rows arrive.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { formatCount } from "../format/index.js";
import {
  clampIndex,
  keyTarget,
  kMaxListRows,
  kRowHeight,
  listCount,
  pageStep,
  renderedWindow,
  requestedRange,
  scrollToShow,
} from "./listWindow.js";
import { RowContent, RowPlaceholder } from "./MessageRow.jsx";
import "../styles/views.css";

export const kFolderEmptyText = "This folder is empty.";

// Said under a list cut at its row limit, since its End is not the folder's last item.
export function listLimitText(total) {
  return `The list shows the first ${formatCount(kMaxListRows)} of ${formatCount(total)} items.`;
}

function useViewport(ref) {
  const [viewport, setViewport] = useState({ top: 0, height: 0 });
  const measure = useCallback(() => {
    const element = ref.current;
    if (!element) return;
    setViewport((current) =>
      current.top === element.scrollTop && current.height === element.clientHeight
        ? current
        : { top: element.scrollTop, height: element.clientHeight },
    );
  }, [ref]);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    measure();
    if (typeof ResizeObserver !== "function") return undefined;
    const observer = new ResizeObserver(() => measure());
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref, measure]);
  return [viewport, measure];
}

export function MessageList({
  count: rawCount,
  getRow,
  selectedId,
  onSelect,
  onRangeChange,
  label,
  emptyText = kFolderEmptyText,
  selectedIds,
  onToggleSelect,
}) {
  const count = listCount(rawCount);
  if (count === 0) return <div className="list-empty">{emptyText}</div>;
  return (
    <>
      <VirtualRows
        count={count}
        getRow={getRow}
        selectedId={selectedId}
        onSelect={onSelect}
        onRangeChange={onRangeChange}
        label={label}
        selectedIds={selectedIds}
        onToggleSelect={onToggleSelect}
      />
      {rawCount > count && (
        <p className="list-limit" data-testid="list-limit">
          {listLimitText(rawCount)}
        </p>
      )}
    </>
  );
}

function VirtualRows({ count, getRow, selectedId, onSelect, onRangeChange, label, selectedIds, onToggleSelect }) {
  const listRef = useRef(null);
  const [viewport, measure] = useViewport(listRef);
  const { first, last } = renderedWindow(viewport.top, viewport.height, count);

  useEffect(() => {
    if (onRangeChange) onRangeChange(...requestedRange(first, last, count));
  }, [first, last, count, onRangeChange]);

  const rendered = [];
  let selected = -1;
  for (let index = first; index <= last; index += 1) {
    const row = getRow(index) ?? null;
    if (row !== null && selectedId !== null && selectedId !== undefined && row.id === selectedId) selected = index;
    rendered.push({ index, row });
  }

  const onKeyDown = (event) => {
    const element = listRef.current;
    if (event.key === " ") {
      if (!onToggleSelect) return;
      const row = selected >= 0 ? getRow(selected) : null;
      if (!row) return;
      event.preventDefault();
      onToggleSelect(row.id);
      return;
    }
    const height = element ? element.clientHeight : 520;
    const target = keyTarget(event.key, { selected, first, count, step: pageStep(height) });
    if (target === null) return;
    event.preventDefault();
    const index = clampIndex(target, count);
    if (element) {
      const top = scrollToShow(index, element.scrollTop, element.clientHeight);
      if (top !== null) {
        element.scrollTop = top;
        // The window follows at once, without waiting for the scroll event.
        measure();
      }
    }
    const row = getRow(index);
    if (row) onSelect(row, index);
  };

  return (
    <div
      ref={listRef}
      className="message-list"
      role="listbox"
      aria-label={label}
      tabIndex={0}
      data-testid="message-list"
      aria-activedescendant={selected >= 0 ? `row-${selected}` : undefined}
      onScroll={measure}
      onKeyDown={onKeyDown}
    >
      <div className="list-spacer" style={{ height: `${count * kRowHeight}px` }}>
        {rendered.map(({ index, row }) => (
          <div
            key={index}
            id={`row-${index}`}
            role="option"
            className={row !== null && row.id === selectedId ? "list-row list-row-selected" : "list-row"}
            aria-selected={row !== null && row.id === selectedId}
            aria-setsize={count}
            aria-posinset={index + 1}
            data-testid="message-row"
            style={{ top: `${index * kRowHeight}px` }}
            onClick={() => {
              if (row !== null) onSelect(row, index);
            }}
          >
            {row !== null ? (
              <RowContent
                row={row}
                ticked={selectedIds ? selectedIds.has(row.id) : false}
                onToggleSelect={onToggleSelect}
              />
            ) : (
              <RowPlaceholder />
            )}
          </div>
        ))}
      </div>
    </div>
  );
}
