// The toasts' fixed values and the toasts the actions build from failures, EML saves and exports
// that ended after their archive was replaced.
import { normalizeError } from "../api/errors.js";
import { baseName, formatBytes } from "../format/index.js";

export const kMaxToasts = 4;
export const kLongToastMs = 12_000;
export const kShortToastMs = 6_000;

// Errors and warnings stay twice as long: they usually ask the user to do something.
export function toastLifetimeMs(tone) {
  return tone === "error" || tone === "warning" ? kLongToastMs : kShortToastMs;
}

export function errorToastRecord(failure) {
  const error = normalizeError(failure);
  return {
    tone: "error",
    title: error.title,
    detail: [error.message, error.hint].filter((text) => text !== "").join(" "),
  };
}

const kEmlSaveToasts = Object.freeze({
  Complete: { tone: "success", title: "Saved as EML" },
  CompleteWithConversions: { tone: "success", title: "Saved as EML (some parts converted)" },
  CompleteWithWarnings: { tone: "warning", title: "Saved as EML with warnings" },
  Incomplete: { tone: "warning", title: "EML export is incomplete" },
  Cancelled: { tone: "warning", title: "EML export was cancelled" },
});

export function savedFileDetail(saved) {
  return `${baseName(saved.path)} · ${formatBytes(saved.bytes)}`;
}

export function emlSaveToast(saved) {
  // An unknown status is treated like the least certain outcome the service reports.
  const look = Object.hasOwn(kEmlSaveToasts, saved.status) ? kEmlSaveToasts[saved.status] : kEmlSaveToasts.Incomplete;
  return { ...look, detail: [savedFileDetail(saved), ...saved.notes].join("\n") };
}

const kEndedJobToasts = Object.freeze({
  cancelled: { tone: "warning", title: "Export cancelled" },
  completed: { tone: "success", title: "Export complete" },
  failed: { tone: "error", title: "Export failed" },
});

// The end of an export whose dialog went with its archive: the dialog's title and its where-to line.
export function endedJobToast(job) {
  const look = Object.hasOwn(kEndedJobToasts, job.state) ? kEndedJobToasts[job.state] : kEndedJobToasts.cancelled;
  return { ...look, detail: `${job.scopeLabel} → ${job.destination}` };
}
