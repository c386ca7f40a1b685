// The words and the progress figure that the status bar, the summary bar and the info panel show
// for the search index.
import { formatCount } from "../format/index.js";

export function indexStatusText(status) {
  if (!status || status.state === "idle") return null;
  const indexed = formatCount(status.indexed);
  const total = formatCount(status.total);
  switch (status.state) {
    case "indexing":
      return `Indexing ${indexed} / ${total} — search works on indexed items`;
    case "complete":
      return `Search index ready · ${indexed} items`;
    case "cancelled":
      return `Indexing stopped at ${indexed} / ${total} — search covers indexed items only`;
    case "failed": {
      const reason = typeof status.error === "string" && status.error !== "" ? `: ${status.error}` : "";
      return `Indexing failed${reason} — browsing still works`;
    }
    default:
      return null;
  }
}

// Whole percent, halves upward, never above 100; 0 while the total is not known. The product comes
// before the quotient: 29 / 200 * 100 is 14.499… in binary floating point, where 2900 / 200 is 14.5.
export function indexPercent(status) {
  if (!status || !(status.total > 0) || !(status.indexed >= 0)) return 0;
  return Math.min(100, Math.round((status.indexed * 100) / status.total));
}

export function attachmentSummary(status) {
  if (!status || status.state === "idle") return { text: "attachments: counting…", final: false };
  const n = formatCount(status.attachments);
  if (status.state === "indexing") return { text: `${n} attachments so far`, final: false };
  const counted = `${n} ${status.attachments === 1 ? "attachment" : "attachments"}`;
  if (status.state === "complete") return { text: counted, final: true };
  return { text: `${counted} (counted so far)`, final: false };
}
