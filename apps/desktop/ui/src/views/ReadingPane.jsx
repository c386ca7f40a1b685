// The right column: the item selected in the list or the search results, in one of four states,
// with its people, details, warnings, attachments and bodies, and the way in and out of attached
// messages.
import { useArchive } from "../state/ArchiveProvider.jsx";
import { Icon, itemKindIcon } from "../ui/icons.jsx";
import { BodySection } from "./BodySection.jsx";
import { AttachmentsSection, DetailsSection, PeopleBlock, WarningList } from "./ItemParts.jsx";
import { kNoSubject } from "./MessageRow.jsx";
import "../styles/views.css";

const kBackText = "← Back to the containing message";

function ItemView({ view, busy, actions }) {
  const { embeddedPath: embedded, attachments, warnings } = view;
  const isContact = view.details && view.details.type === "contact";
  return (
    <article className="item-view" aria-labelledby="item-subject" aria-busy={busy ? "true" : undefined}>
      {embedded.length > 0 && (
        <nav className="embedded-nav" aria-label="Attached message">
          <button type="button" className="button-pane" onClick={actions.embeddedBack}>
            {kBackText}
          </button>
          <span className="embedded-level">Attached message (level {embedded.length})</span>
        </nav>
      )}
      <header className="item-header">
        <div className="item-chip-line">
          <span className="kind-chip" data-testid="kind-chip">
            <Icon name={itemKindIcon(view.kind)} size={14} />
            {view.kindLabel}
          </span>
          <button type="button" className="button-pane" onClick={actions.exportCurrentEml}>
            Export as EML…
          </button>
        </div>
        <h2 id="item-subject" className="item-subject">
          {view.subject !== "" ? view.subject : kNoSubject}
        </h2>
        {!isContact && <PeopleBlock view={view} />}
      </header>
      {view.details && <DetailsSection details={view.details} />}
      {warnings.length > 0 && <WarningList warnings={warnings} />}
      {attachments.length > 0 && <AttachmentsSection attachments={attachments} actions={actions} />}
      <BodySection view={view} onOpenExternal={actions.openExternalLink} />
    </article>
  );
}

// Each message on display, an item or an attached message, starts its own view afresh.
function displayKey(view) {
  return `${view.id}|${view.embeddedPath.join(".")}`;
}

export function ReadingPane() {
  const { state, actions } = useArchive();
  const { selectedId, view, embeddedPath } = state;
  if (selectedId === null) return <p className="pane-centred">Select an item to read it.</p>;
  if (view.status === "error" && view.error) {
    return (
      <div className="pane-error" role="alert">
        <p className="pane-error-title">{view.error.title}</p>
        <p className="pane-error-message">{view.error.message}</p>
        {embeddedPath.length > 0 && (
          <button type="button" className="button-pane" onClick={actions.embeddedBack}>
            {kBackText}
          </button>
        )}
      </div>
    );
  }
  if (view.data) {
    return <ItemView key={displayKey(view.data)} view={view.data} busy={view.status === "loading"} actions={actions} />;
  }
  return (
    <p className="pane-centred" aria-busy="true">
      Loading…
    </p>
  );
}
