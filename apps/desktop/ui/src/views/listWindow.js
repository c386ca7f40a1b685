// The arithmetic of the virtual item list: every row is 52 px, so the rendered window, the page
// step, the key targets and the scroll that brings a row into view follow from numbers alone.

export const kRowHeight = 52;
export const kOverscan = 10;
export const kLookAhead = 50;
// The tallest list a browser lays out reliably is some 33 million px; a count from the archive
// beyond this many rows is shown as this many.
export const kMaxListRows = 600_000;

export function listCount(count) {
  if (!Number.isSafeInteger(count) || count <= 0) return 0;
  return Math.min(count, kMaxListRows);
}

// The rows that intersect the viewport, widened by the overscan and clamped to the list: [first,
// last], both inclusive. A viewport of no height still renders its first row and the overscan.
export function renderedWindow(scrollTop, viewportHeight, count) {
  if (count <= 0) return { first: 0, last: -1 };
  const top = Math.max(0, Number.isFinite(scrollTop) ? scrollTop : 0);
  const height = Math.max(0, Number.isFinite(viewportHeight) ? viewportHeight : 0);
  const firstVisible = Math.floor(top / kRowHeight);
  const lastVisible = Math.max(firstVisible, Math.ceil((top + height) / kRowHeight) - 1);
  return {
    first: Math.min(count - 1, Math.max(0, firstVisible - kOverscan)),
    last: Math.min(count - 1, lastVisible + kOverscan),
  };
}

// The range the list asks to have loaded: the rendered rows and the look-ahead below them.
export function requestedRange(first, last, count) {
  return [first, Math.min(count, last + 1 + kLookAhead)];
}

export function pageStep(clientHeight) {
  const height = Number.isFinite(clientHeight) ? clientHeight : 520;
  return Math.max(1, Math.floor(height / kRowHeight) - 1);
}

// The index a navigation key goes to before clamping, or null for keys the list leaves alone.
// `selected` is the rendered index of the selected row, or -1; `first` the first rendered row.
export function keyTarget(key, { selected, first, count, step }) {
  const base = selected >= 0 ? selected : first - 1;
  switch (key) {
    case "ArrowDown":
      return base + 1;
    case "ArrowUp":
      return selected >= 0 ? base - 1 : first;
    case "PageDown":
      return base + step;
    case "PageUp":
      return base - step;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

export function clampIndex(index, count) {
  return Math.min(count - 1, Math.max(0, index));
}

// The scroll offset that shows row `index` with the least movement, or null when it needs none.
export function scrollToShow(index, scrollTop, viewportHeight) {
  const top = index * kRowHeight;
  const bottom = top + kRowHeight;
  if (bottom >= scrollTop + viewportHeight) return Math.max(0, bottom - viewportHeight);
  if (top <= scrollTop) return top;
  return null;
}
