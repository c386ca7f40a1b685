// The line of archive facts under the header, with the two archive-wide export buttons.
import { countText, formatBytes } from "../../format/index.js";
import { useArchive } from "../../state/ArchiveProvider.jsx";
import { attachmentSummary } from "../indexStatus.js";
import { OpenWarning } from "./OpenWarning.jsx";

export function SummaryBar({ archive, index }) {
  const { actions } = useArchive();
  const attachments = attachmentSummary(index);
  const extractLabel = attachments.final
    ? `Extract all ${countText(index.attachments, "attachment", "attachments")}`
    : "Extract all attachments";
  return (
    <section className="summary-bar" aria-label="Archive summary" data-testid="archive-summary">
      <span className="summary-items tabular">{countText(archive.itemCount, "item", "items")}</span>
      <span className="summary-muted tabular" data-testid="summary-attachments">
        {attachments.text}
      </span>
      <span className="summary-muted tabular">{countText(archive.folderCount, "folder", "folders")}</span>
      <span className="summary-muted tabular">{formatBytes(archive.sizeBytes)}</span>
      <OpenWarning warnings={archive.warnings} onInfo={() => actions.setInfoOpen(true)} />
      <span className="summary-buttons">
        <button
          type="button"
          className="button-primary button-small focus-outline"
          onClick={() => actions.openExport("archive", "eml")}
        >
          Export all {countText(archive.itemCount, "email", "emails")}
        </button>
        <button type="button" className="button-outline" onClick={() => actions.openExport("archive", "attachments")}>
          {extractLabel}
        </button>
      </span>
    </section>
  );
}
