// The bodies of the item on display: a tab strip when there is more than one, the notices of the
// body shown, and the body itself (HTML in the sealed frame, text as it is).
import { useState } from "react";
import { useArchive } from "../state/ArchiveProvider.jsx";
import { Icon } from "../ui/icons.jsx";
import { HtmlBodyFrame } from "./HtmlBodyFrame.jsx";
import { blockedImagesText, firstBodyIndex, formattingNoteText } from "./readingText.js";

export function BodySection({ view, onOpenExternal }) {
  const { actions } = useArchive();
  const { bodies } = view;
  const [wanted, setWanted] = useState(() => firstBodyIndex(view));
  if (bodies.length === 0) {
    if (view.details) return null;
    return (
      <section className="body-section" aria-label="Message text">
        <p className="no-body">This item has no message text.</p>
      </section>
    );
  }
  const shown = wanted >= 0 && wanted < bodies.length ? wanted : 0;
  const body = bodies[shown];
  const several = bodies.length > 1;
  const { notes, blockedRemoteImages: blocked } = body;
  return (
    <section className="body-section" aria-label="Message text">
      {several && (
        <div className="body-tabs" role="tablist" aria-label="Body format">
          {bodies.map((entry, i) => (
            <button
              key={i}
              type="button"
              role="tab"
              id={`body-tab-${i}`}
              className={i === shown ? "body-tab body-tab-shown" : "body-tab"}
              aria-selected={i === shown}
              aria-controls="body-panel"
              onClick={() => setWanted(i)}
            >
              {entry.label}
            </button>
          ))}
        </div>
      )}
      <div
        id="body-panel"
        role={several ? "tabpanel" : undefined}
        aria-labelledby={several ? `body-tab-${shown}` : undefined}
      >
        {blocked > 0 && (
          <div className="notice notice-sky" data-testid="blocked-images">
            <Icon name="shield" size={16} />
            <span>{blockedImagesText(blocked)}</span>
          </div>
        )}
        {body.formattingPreserved === false && (
          <div className="notice notice-grey" data-testid="formatting-note">
            {formattingNoteText(body.kind)}
          </div>
        )}
        {notes.length > 0 && (
          <ul className="body-notes">
            {notes.map((note, i) => (
              <li key={i}>{note}</li>
            ))}
          </ul>
        )}
        {body.kind === "html" ? (
          // Each body put on display gets a frame of its own, starting afresh.
          <HtmlBodyFrame
            key={shown}
            html={body.content}
            onOpenExternal={onOpenExternal}
            subscribeLinks={actions.subscribeBodyLinks}
          />
        ) : (
          <pre className="body-text" data-testid="body-text">
            {body.content}
          </pre>
        )}
      </div>
    </section>
  );
}
