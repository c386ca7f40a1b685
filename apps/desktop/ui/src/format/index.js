// The formatting helpers that the store and every view share.
export { countText, formatBytes, formatCount, wholePercent } from "./numbers.js";
export { formatDateTime, formatListDate, parseDateTime } from "./dates.js";
export { baseName, sanitizeFileName } from "./names.js";
export { kindLabel, kindLabels } from "./kinds.js";
export { findFolder } from "./folders.js";
