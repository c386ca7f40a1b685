// The texts and figures of the export dialog: choices, job states, progress and summary lines.
import { formatCount } from "../format/index.js";

export const kFormatChoices = Object.freeze([
  ["eml", "EML", "One .eml file per email, in folders"],
  ["mbox", "MBOX", "One .mbox file per folder (Thunderbird)"],
  ["attachments", "Attachments", "Every attachment as a file"],
]);

const plural = (n, one, many) => `${formatCount(n)} ${n === 1 ? one : many}`;

export function scopeLabel(scope, n) {
  switch (scope) {
    case "selection":
      return plural(n, "selected email", "selected emails");
    case "folder":
      return `the current folder (${formatCount(n)} items)`;
    default:
      return `the whole archive (${formatCount(n)} items)`;
  }
}

export function jobStateText(job) {
  switch (job.state) {
    case "preparing":
      return "Preparing…";
    case "running":
      return `Exporting ${formatCount(job.done)} / ${formatCount(job.total)}`;
    case "completed":
      return "Export complete";
    case "cancelled":
      return "Export cancelled";
    case "failed":
      return "Export failed";
    default:
      return "";
  }
}

export const isBusyJob = (job) => job !== null && (job.state === "preparing" || job.state === "running");
export const isFinishedJob = (job) =>
  job !== null && (job.state === "completed" || job.state === "cancelled" || job.state === "failed");

const roundPercent = (value) => Math.min(100, Math.floor(value + 0.5));

// The percentage beside the running text, or null when it is not shown.
export function runningPercent(job) {
  if (job.state !== "running" || !(job.total > 0)) return null;
  return roundPercent((job.done / Math.max(1, job.total)) * 100);
}

export function barPercent(job) {
  return job.total > 0 ? roundPercent((job.done / job.total) * 100) : 0;
}

const count = (value) => (Number.isFinite(value) ? value : 0);

export function summaryLines(summary, format) {
  const counts = summary.attachments ?? {};
  const attachments =
    format === "attachments"
      ? count(counts.exact) + count(counts.preservedRaw)
      : count(counts.exact) + count(counts.converted) + count(counts.preservedRaw);
  const lines = [
    plural(count(summary.exportedItems), "email exported", "emails exported"),
    plural(attachments, "attachment", "attachments"),
  ];
  const skipped = count(summary.skippedItems);
  if (skipped > 0) {
    lines.push(
      format === "attachments"
        ? plural(skipped, "email has no attachments", "emails have no attachments")
        : `${formatCount(skipped)} not exported`,
    );
  }
  const failed = count(summary.failedItems);
  if (failed > 0) lines.push(`${formatCount(failed)} failed`);
  return lines;
}
