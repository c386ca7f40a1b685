// Counts and byte sizes as the page shows them.

// Created once for the page, in its default locale.
const countFormat = new Intl.NumberFormat(undefined);

export function formatCount(n) {
  return countFormat.format(n);
}

const kUnits = ["KB", "MB", "GB", "TB"];

export function formatBytes(n) {
  if (n === null || n === undefined) return "";
  if (typeof n !== "number" || !Number.isFinite(n)) return "";
  if (n < 1024) return `${n} B`;
  let v = n / 1024;
  let unit = 0;
  while (v >= 1024 && unit < kUnits.length - 1) {
    v /= 1024;
    unit += 1;
  }
  const text = v >= 10 ? String(Math.round(v)) : v.toFixed(1);
  return `${text} ${kUnits[unit]}`;
}
