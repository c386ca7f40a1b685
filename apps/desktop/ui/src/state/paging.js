// Paging of a folder's rows: which pages to ask for, and how an arriving page joins the rows held.

export const kPageSize = 200;
// A list asks for what it shows plus a look-ahead; a wider range is a fault, and is cut here.
export const kMaxPagesPerRange = 64;

// Half-open ranges [start, end), kept sorted, apart and non-empty; touching ranges join.
export function mergeRange(ranges, range) {
  const [s, e] = range;
  if (!(e > s)) return ranges;
  const sorted = [...ranges, [s, e]].sort((a, b) => a[0] - b[0]);
  const merged = [];
  for (const [a, b] of sorted) {
    const last = merged[merged.length - 1];
    if (last !== undefined && a <= last[1]) {
      last[1] = Math.max(last[1], b);
    } else {
      merged.push([a, b]);
    }
  }
  return merged;
}

export function mergePage(entry, page) {
  const rows = entry ? { ...entry.rows } : {};
  const pageRows = page.rows;
  pageRows.forEach((row, i) => {
    rows[page.offset + i] = row;
  });
  return {
    total: page.total,
    rows,
    loaded: mergeRange(entry ? entry.loaded : [], [page.offset, page.offset + pageRows.length]),
  };
}

// The starts of the pages that rows [start, end) still need, in rising order.
export function missingPageStarts(entry, start, end) {
  const total = entry ? entry.total : null;
  const loaded = entry ? entry.loaded : [];
  const starts = [];
  for (
    let p = Math.floor(Math.max(0, start) / kPageSize) * kPageSize;
    p < end && (total === null || p < total) && starts.length < kMaxPagesPerRange;
    p += kPageSize
  ) {
    const need = total === null ? p + kPageSize : Math.min(p + kPageSize, total);
    const covered = loaded.some(([a, b]) => a <= p && need <= b);
    if (!covered) starts.push(p);
  }
  return starts;
}
