// The texts and figures of the export dialog: choices, job states, progress and summary lines.
import { countText, formatCount, wholePercent } from "../format/index.js";

export const kFormatChoices = Object.freeze([
  ["eml", "EML", "One .eml file per email, in folders"],
  ["mbox", "MBOX", "One .mbox file per folder (Thunderbird)"],
  ["attachments", "Attachments", "Every attachment as a file"],
]);

export function scopeLabel(scope, n) {
  switch (scope) {
    case "selection":
      return countText(n, "selected email", "selected emails");
    case "folder":
      return `the current folder (${countText(n, "item", "items")})`;
    default:
      return `the whole archive (${countText(n, "item", "items")})`;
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

// The percentage beside the running text, or null when it is not shown.
export function runningPercent(job) {
  if (job.state !== "running" || !(job.total > 0)) return null;
  return wholePercent(job.done, job.total);
}

export function barPercent(job) {
  return wholePercent(job.done, job.total);
}

const count = (value) => (Number.isFinite(value) ? value : 0);

export function summaryLines(summary, format) {
  const counts = summary.attachments ?? {};
  const attachments =
    format === "attachments"
      ? count(counts.exact) + count(counts.preservedRaw)
      : count(counts.exact) + count(counts.converted) + count(counts.preservedRaw);
  const lines = [
    countText(count(summary.exportedItems), "email exported", "emails exported"),
    countText(attachments, "attachment", "attachments"),
  ];
  const skipped = count(summary.skippedItems);
  if (skipped > 0) {
    lines.push(
      format === "attachments"
        ? countText(skipped, "email has no attachments", "emails have no attachments")
        : `${formatCount(skipped)} not exported`,
    );
  }
  const failed = count(summary.failedItems);
  if (failed > 0) lines.push(`${formatCount(failed)} failed`);
  return lines;
}
