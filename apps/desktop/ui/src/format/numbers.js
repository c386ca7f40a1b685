// Counts and byte sizes as the page shows them.

// The locale counts are formatted in: the page's default, except that a C or POSIX locale (which
// groups no digits at all, "30000 items") gives way to en-US grouping.
export function countLocale(defaultLocale) {
  if (typeof defaultLocale !== "string") return undefined;
  return /^(?:c|posix)(?:$|[._@-])|[_-]posix(?:$|[._@-])/i.test(defaultLocale) ? "en-US" : undefined;
}

// Created once for the page.
const countFormat = new Intl.NumberFormat(countLocale(new Intl.NumberFormat(undefined).resolvedOptions().locale));

export function formatCount(n) {
  return countFormat.format(n);
}

// A formatted count and its noun, singular for exactly one: "1 item", "0 items", "2,500 items".
export function countText(n, one, many) {
  return `${formatCount(n)} ${n === 1 ? one : many}`;
}

// `part` of `total` in whole percent, halves upward, never above 100; 0 without a total. The
// product comes before the quotient: 29 / 200 * 100 is 14.499… in binary floating point, where
// 2900 / 200 is 14.5.
export function wholePercent(part, total) {
  if (!(total > 0) || !(part >= 0)) return 0;
  return Math.min(100, Math.floor((part * 100) / total + 0.5));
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
