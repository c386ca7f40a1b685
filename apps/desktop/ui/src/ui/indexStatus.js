// The words and the progress figure that the status bar, the summary bar and the info panel show
// for the search index.
import { countText, formatCount, wholePercent } from "../format/index.js";

export function indexStatusText(status) {
  if (!status || status.state === "idle") return null;
  const indexed = formatCount(status.indexed);
  const total = formatCount(status.total);
  switch (status.state) {
    case "indexing":
      return `Indexing ${indexed} / ${total} — search works on indexed items`;
    case "complete":
      return `Search index ready · ${countText(status.indexed, "item", "items")}`;
    case "cancelled":
      return `Indexing stopped at ${indexed} / ${total} — search covers indexed items only`;
    case "failed": {
      const reason = status.error ? `: ${status.error}` : "";
      return `Indexing failed${reason} — browsing still works`;
    }
    default:
      return null;
  }
}

// Whole percent, halves upward, never above 100; 0 while the total is not known.
export function indexPercent(status) {
  return status ? wholePercent(status.indexed, status.total) : 0;
}

export function attachmentSummary(status) {
  if (!status || status.state === "idle") return { text: "attachments: counting…", final: false };
  const n = formatCount(status.attachments);
  if (status.state === "indexing") return { text: `${n} attachments so far`, final: false };
  const counted = countText(status.attachments, "attachment", "attachments");
  if (status.state === "complete") return { text: counted, final: true };
  return { text: `${counted} (counted so far)`, final: false };
}
