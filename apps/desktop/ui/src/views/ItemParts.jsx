// The parts of the item view in the reading pane: people and dates, details, warnings and
// attachments.
import { useState } from "react";
import { Icon } from "../ui/icons.jsx";
import {
  attachmentFacts,
  attachmentName,
  detailRows,
  detailsTitle,
  kMutedAttachmentKinds,
  peopleRows,
  recipientTotal,
} from "./readingText.js";

export function PeopleBlock({ view }) {
  const [expanded, setExpanded] = useState(false);
  const rows = peopleRows(view, expanded);
  if (rows.length === 0) return null;
  return (
    <dl className="facts people">
      {rows.map(([label, value]) =>
        label === "toggle" ? (
          <div className="facts-row" key="toggle">
            <dt />
            <dd>
              <button
                type="button"
                className="button-link"
                aria-expanded={expanded}
                onClick={() => setExpanded((now) => !now)}
              >
                {expanded ? "Hide recipients" : `Show all recipients (${recipientTotal(view)})`}
              </button>
            </dd>
          </div>
        ) : (
          <div className="facts-row" key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ),
      )}
    </dl>
  );
}

export function DetailsSection({ details }) {
  const title = detailsTitle(details);
  if (title === null) return null;
  const rows = detailRows(details);
  return (
    <section className="details-box" aria-label={`${title} details`}>
      <h3 className="section-heading">{title}</h3>
      <dl className="facts details-facts">
        {rows.map(([label, value], i) => (
          <div className="facts-row" key={i}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

export function WarningList({ warnings }) {
  return (
    <ul className="item-warnings" aria-label="Warnings">
      {warnings.map((warning, i) => (
        <li key={i}>
          <Icon name="warningTriangle" size={16} />
          <span>{warning}</span>
        </li>
      ))}
    </ul>
  );
}

function AttachmentButtons({ attachment, name, actions }) {
  if (attachment.kind === "embedded-message") {
    return (
      <>
        {attachment.canOpen === true && (
          <button
            type="button"
            className="button-pane"
            aria-label={`Open attached message ${name}`}
            onClick={() => actions.openEmbedded(attachment.index)}
          >
            Open
          </button>
        )}
        {attachment.canSave === true && (
          <button
            type="button"
            className="button-pane"
            aria-label={`Save attached message ${name} as EML`}
            onClick={() => actions.saveEmbeddedAsEml(attachment)}
          >
            Save as EML…
          </button>
        )}
      </>
    );
  }
  if (["file", "inline-image", "unsupported-object"].includes(attachment.kind) && attachment.canSave === true) {
    return (
      <button
        type="button"
        className="button-pane"
        aria-label={`Save ${name}`}
        onClick={() => actions.saveAttachment(attachment)}
      >
        Save…
      </button>
    );
  }
  return null;
}

export function AttachmentsSection({ attachments, actions }) {
  return (
    <section className="attachments" aria-label="Attachments">
      <h3 className="section-heading">
        <Icon name="paperclip" size={16} /> Attachments ({attachments.length})
      </h3>
      <ul className="attachment-list">
        {attachments.map((attachment, i) => {
          const name = attachmentName(attachment);
          const note = attachment.note !== "" ? attachment.note : null;
          return (
            <li key={i} className="attachment" data-testid="attachment" data-kind={attachment.kind}>
              <div className="attachment-text">
                <div
                  className={
                    kMutedAttachmentKinds.has(attachment.kind) ? "attachment-name attachment-muted" : "attachment-name"
                  }
                  title={name}
                >
                  {name}
                </div>
                <div className="attachment-facts">{attachmentFacts(attachment)}</div>
                {note !== null && note !== name && <div className="attachment-note">{note}</div>}
              </div>
              <div className="attachment-buttons">
                <AttachmentButtons attachment={attachment} name={name} actions={actions} />
              </div>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
