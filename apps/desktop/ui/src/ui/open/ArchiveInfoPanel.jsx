// The side panel with the facts of the open archive.
import { useEffect, useRef } from "react";
import { formatBytes, formatCount } from "../../format/index.js";
import { indexStatusText } from "../indexStatus.js";
import { useModalFocus } from "../modalFocus.js";

function infoRows(archive, index) {
  const rows = [
    ["File", archive.fileName],
    ["Location", archive.path],
    ["Size", formatBytes(archive.sizeBytes)],
    ["Format", archive.formatLabel],
    ["Folders", formatCount(archive.folderCount)],
    ["Items", formatCount(archive.itemCount)],
    ["Hidden items (views, rules)", formatCount(archive.hiddenItemCount)],
    ["Opened in", `${formatCount(archive.openedInMs)} ms`],
  ];
  const indexText = indexStatusText(index);
  if (indexText !== null) rows.push(["Search index", indexText]);
  return rows;
}

export function ArchiveInfoPanel({ archive, index, onClose }) {
  const closeRef = useRef(null);
  const panelRef = useRef(null);
  useModalFocus(panelRef);
  useEffect(() => {
    closeRef.current?.focus();
  }, []);
  const { warnings } = archive;
  return (
    <div className="info-backdrop" onClick={onClose}>
      <div
        ref={panelRef}
        className="info-panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby="info-title"
        onClick={(event) => event.stopPropagation()}
      >
        <div className="info-top">
          <h2 id="info-title" className="info-title">
            Archive info
          </h2>
          <button type="button" ref={closeRef} className="info-close" onClick={onClose}>
            Close
          </button>
        </div>
        {archive.supportLevel === "experimental" && (
          <p className="info-experimental">Support for this file type is experimental. Some items may be missing.</p>
        )}
        <dl className="info-list">
          {infoRows(archive, index).map(([label, value]) => (
            <div className="info-row" key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        {warnings.length > 0 && (
          <div className="info-warnings">
            <h3 className="info-warnings-title">Problems found while opening</h3>
            <ul>
              {warnings.map((warning, i) => (
                <li key={i}>{warning}</li>
              ))}
            </ul>
          </div>
        )}
        <p className="info-promise">
          Your archive stays on this computer. The file is opened read-only and is never changed.
        </p>
      </div>
    </div>
  );
}
