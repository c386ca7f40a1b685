// The modal export dialog: the form that chooses what, how and where to export, then the job view
// that follows the export through its snapshots to its outcome.
import { Fragment, useEffect, useEffectEvent, useRef } from "react";
import { countText, formatCount } from "../format/index.js";
import { useArchive } from "../state/ArchiveProvider.jsx";
import { Icon } from "../ui/icons.jsx";
import { useModalFocus } from "../ui/modalFocus.js";
import {
  barPercent,
  isBusyJob,
  isFinishedJob,
  jobStateText,
  kFormatChoices,
  runningPercent,
  scopeLabel,
  summaryLines,
} from "./exportText.js";
import "../styles/views.css";

function ErrorLine({ error }) {
  return (
    <p className="export-error" role="alert">
      <strong>{error.title}</strong> {error.message}
    </p>
  );
}

function ExportForm({ state, actions, chooseRef }) {
  const { export: slice } = state;
  const ticked = state.selection.length;
  const scopeCounts = {
    selection: ticked,
    folder: slice.folderItemCount,
    archive: state.archive ? state.archive.itemCount : 0,
  };
  return (
    <>
      <fieldset className="export-group">
        <legend className="export-legend">What to export</legend>
        {["selection", "folder", "archive"].map((scope) => {
          const disabled = scope === "selection" && ticked === 0;
          return (
            <Fragment key={scope}>
              <label className={disabled ? "export-choice export-choice-disabled" : "export-choice"}>
                <input
                  type="radio"
                  name="scope"
                  value={scope}
                  checked={slice.scope === scope}
                  disabled={disabled}
                  onChange={() => actions.setExportScope(scope)}
                />
                {scopeLabel(scope, scopeCounts[scope])}
              </label>
              {scope === "folder" && slice.scope === "folder" && (
                <label className="export-choice export-sub">
                  <input
                    type="checkbox"
                    checked={slice.includeSubfolders}
                    onChange={(event) => actions.setIncludeSubfolders(event.target.checked)}
                  />
                  Include subfolders
                </label>
              )}
            </Fragment>
          );
        })}
      </fieldset>
      <fieldset className="export-group">
        <legend className="export-legend">Format</legend>
        {kFormatChoices.map(([format, label, description]) => (
          <label key={format} className="export-choice">
            <input
              type="radio"
              name="format"
              value={format}
              checked={slice.format === format}
              onChange={() => actions.setExportFormat(format)}
            />
            {label} <span className="export-muted">— {description}</span>
          </label>
        ))}
      </fieldset>
      <div className="export-destination-line">
        <span className="export-legend">Destination</span>
        <span className="export-destination" data-testid="export-destination" title={slice.destination ?? undefined}>
          {slice.destination ?? "No folder chosen"}
        </span>
        <button type="button" ref={chooseRef} className="button-outline" onClick={actions.chooseExportFolder}>
          Choose folder…
        </button>
      </div>
      {slice.error && <ErrorLine error={slice.error} />}
      <p className="export-note">Your PST never leaves your computer, and it is never changed.</p>
      <div className="dialog-buttons">
        <button type="button" className="button-outline" onClick={actions.closeExport}>
          Cancel
        </button>
        <button
          type="button"
          className="button-primary button-small"
          disabled={slice.destination === null || slice.starting}
          onClick={actions.startExport}
        >
          Export
        </button>
      </div>
    </>
  );
}

function IssueList({ issues }) {
  return (
    <ul className="issue-list">
      {issues.map((issue, i) => (
        <li key={i}>
          <Icon name="warningTriangle" size={14} />
          <code>{issue.code}</code> · {formatCount(issue.count)}
          {issue.example ? <div className="issue-example">{issue.example}</div> : null}
        </li>
      ))}
    </ul>
  );
}

function JobView({ job, busy, actions }) {
  const finished = isFinishedJob(job);
  const percent = runningPercent(job);
  const bar = barPercent(job);
  const { summary } = job;
  const failures = summary !== null ? summary.failures : [];
  const warnings = summary !== null ? summary.warnings : [];
  return (
    <>
      {!finished && (
        <p className="export-progress-line" data-testid="export-progress" aria-live="polite">
          {jobStateText(job)}
          {percent !== null && <span className="export-percent tabular">{percent}%</span>}
        </p>
      )}
      {busy && (
        <div
          className="export-bar"
          role="progressbar"
          aria-label="Export progress"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={bar}
        >
          <div className="export-bar-fill" style={{ width: `${bar}%` }} />
        </div>
      )}
      <p className="export-muted export-where">
        {job.scopeLabel} → {job.destination}
      </p>
      {summary && (
        <>
          <ul className="export-summary" data-testid="export-summary">
            {summaryLines(summary, job.format).map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
          {failures.length > 0 && (
            <details className="export-issues" open>
              <summary>{countText(summary.failuresTotal, "failure", "failures")}</summary>
              <IssueList issues={failures} />
            </details>
          )}
          {warnings.length > 0 && (
            <details className="export-issues" data-testid="export-warnings">
              <summary>View warnings ({formatCount(summary.warningsTotal)})</summary>
              <p className="export-muted">
                Warnings describe content that was converted or noted, not data that was lost.
              </p>
              <IssueList issues={warnings} />
            </details>
          )}
          <p className="export-muted export-report">Full details: {summary.reportPath}</p>
        </>
      )}
      {job.error && <ErrorLine error={job.error} />}
      <div className="dialog-buttons">
        {busy && (
          <button type="button" className="button-outline" onClick={actions.cancelExport}>
            Cancel
          </button>
        )}
        {finished && summary && (
          <button type="button" className="button-outline" onClick={actions.openOutputFolder}>
            Open folder
          </button>
        )}
        {finished && (
          <button type="button" className="button-primary button-small" onClick={actions.closeExport}>
            Close
          </button>
        )}
      </div>
    </>
  );
}

export function ExportDialog() {
  const { state, actions } = useArchive();
  const slice = state.export;
  const chooseRef = useRef(null);
  const panelRef = useRef(null);
  useModalFocus(panelRef, slice.open);
  const { job } = slice;
  const busy = isBusyJob(job) || slice.starting;
  const showForm = job === null;

  // Only on opening: the focus is not pulled back while the user works in the form.
  const focusOnOpening = useEffectEvent(() => {
    if (showForm) chooseRef.current?.focus();
  });
  useEffect(() => {
    if (slice.open) focusOnOpening();
  }, [slice.open]);

  if (!slice.open) return null;
  const close = () => {
    if (!busy) actions.closeExport();
  };
  return (
    <div className="export-backdrop" onClick={close}>
      <div
        ref={panelRef}
        className="export-panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby="export-title"
        aria-busy={busy ? "true" : undefined}
        onClick={(event) => event.stopPropagation()}
        onKeyDown={(event) => {
          // Not stopped: the open screen's own keys see Esc as well.
          if (event.key === "Escape") close();
        }}
      >
        <h2 id="export-title" className="export-title">
          {job !== null && isFinishedJob(job) ? jobStateText(job) : "Export archive"}
        </h2>
        {showForm ? (
          <ExportForm state={state} actions={actions} chooseRef={chooseRef} />
        ) : (
          <JobView job={job} busy={busy} actions={actions} />
        )}
      </div>
    </div>
  );
}
