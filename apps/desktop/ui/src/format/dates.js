// Date texts of the service (UTC, whole seconds) shown in the page's locale and time zone.

// Created once for the page, in its default locale.
const dateTimeFormat = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });
const shortTimeFormat = new Intl.DateTimeFormat(undefined, { timeStyle: "short" });
const shortDateFormat = new Intl.DateTimeFormat(undefined, { dateStyle: "short" });

// The service's form, optionally with fractions of a second or a numeric offset instead of "Z".
const kDatePattern = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}:\d{2})$/;
const kMaxDateText = 40;

// A Date for a well-formed date-time text, else null; impossible dates (February 30) are refused.
export function parseDateTime(text) {
  if (typeof text !== "string" || text === "" || text.length > kMaxDateText) return null;
  const match = kDatePattern.exec(text);
  if (match === null) return null;
  const [, year, month, day, hour, minute, second = "0", fraction = "0", zone] = match;
  const parts = [year, month, day, hour, minute, second].map(Number);
  const [y, mo, d, h, mi, s] = parts;
  if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return null;
  const utc = Date.UTC(y, mo - 1, d, h, mi, s, Math.floor(Number(`0.${fraction}`) * 1000));
  const check = new Date(utc);
  if (check.getUTCDate() !== d || check.getUTCMonth() !== mo - 1) return null;
  let offsetMinutes = 0;
  if (zone !== "Z") {
    const sign = zone[0] === "-" ? -1 : 1;
    const zh = Number(zone.slice(1, 3));
    const zm = Number(zone.slice(4, 6));
    if (zh > 23 || zm > 59) return null;
    offsetMinutes = sign * (zh * 60 + zm);
  }
  const date = new Date(utc - offsetMinutes * 60_000);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function formatDateTime(text) {
  const date = parseDateTime(text);
  return date === null ? "" : dateTimeFormat.format(date);
}

export function formatListDate(text, now = new Date()) {
  const date = parseDateTime(text);
  if (date === null) return "";
  const sameDay =
    date.getFullYear() === now.getFullYear() && date.getMonth() === now.getMonth() && date.getDate() === now.getDate();
  return sameDay ? shortTimeFormat.format(date) : shortDateFormat.format(date);
}
