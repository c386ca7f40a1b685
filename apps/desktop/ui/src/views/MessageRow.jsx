// One row of the item list: sender, attachment mark and date above; kind chip, subject and, for
// search rows, the folder below; a checkbox before both lines in folder lists.
import { formatListDate, kindLabel } from "../format/index.js";
import { Icon, itemKindIcon } from "../ui/icons.jsx";

export const kNoSender = "(no sender)";
export const kNoSubject = "(no subject)";

export function subjectText(row) {
  return row.subject !== "" ? row.subject : kNoSubject;
}

function lastFolderName(row) {
  const path = row.folderPath;
  return path.length === 0 ? "" : path[path.length - 1];
}

export function RowContent({ row, ticked, onToggleSelect }) {
  const sender = row.from !== "" ? row.from : kNoSender;
  const subject = subjectText(row);
  // A search row is told from a folder row only by the presence of its folder path.
  const isSearchRow = Object.hasOwn(row, "folderPath");
  const folderName = isSearchRow ? lastFolderName(row) : "";
  return (
    <div className="row-content">
      {onToggleSelect && (
        <input
          type="checkbox"
          className="row-check"
          tabIndex={-1}
          checked={ticked}
          aria-label={`Select ${subject}`}
          onClick={(event) => event.stopPropagation()}
          onChange={() => onToggleSelect(row.id)}
        />
      )}
      <div className="row-lines">
        <div className="row-line">
          <span className="row-sender">{sender}</span>
          {row.hasAttachments === true && (
            <span className="row-clip" title="Has attachments">
              <Icon name="paperclip" size={14} />
              <span className="visually-hidden">Has attachments</span>
            </span>
          )}
          <span className="row-date tabular">{formatListDate(row.date)}</span>
        </div>
        <div className="row-line row-second">
          {row.kind !== "email" && (
            <span className="kind-chip-small">
              <Icon name={itemKindIcon(row.kind)} size={12} />
              {kindLabel(row.kind)}
            </span>
          )}
          <span className="row-subject">{subject}</span>
          {folderName !== "" && <span className="row-folder">{folderName}</span>}
        </div>
      </div>
    </div>
  );
}

export function RowPlaceholder() {
  return (
    <div className="row-placeholder" aria-hidden="true">
      <span className="placeholder-bar placeholder-short" />
      <span className="placeholder-bar placeholder-long" />
    </div>
  );
}
