// The footer of the open screen: item count, search index progress and search timing.
import { formatCount } from "../../format/index.js";
import { indexPercent, indexStatusText } from "../indexStatus.js";

export function StatusBar({ index, search, itemCount }) {
  const text = indexStatusText(index);
  const result = search && search.active ? search.result : null;
  return (
    <footer className="status-bar">
      <span>{formatCount(itemCount)} items</span>
      {text !== null && (
        <span className="index-status" data-testid="index-status">
          {index.state === "indexing" && <IndexProgress percent={indexPercent(index)} />}
          <span>{text}</span>
        </span>
      )}
      {result && (
        <span className="search-timing" data-testid="search-timing">
          {formatCount(result.total)} {result.total === 1 ? "result" : "results"} in {formatCount(result.tookMs)} ms
        </span>
      )}
    </footer>
  );
}

function IndexProgress({ percent }) {
  return (
    <span
      className="progress-track"
      role="progressbar"
      aria-label="Indexing progress"
      aria-valuenow={percent}
      aria-valuemin={0}
      aria-valuemax={100}
    >
      <span className="progress-fill" style={{ width: `${percent}%` }} />
    </span>
  );
}
