// The footer of the open screen: item count, search index progress and search timing.
import { countText, formatCount } from "../../format/index.js";
import { indexPercent, indexStatusText } from "../indexStatus.js";

export function StatusBar({ index, search, itemCount }) {
  const text = indexStatusText(index);
  // Only the answer of the query held: after a refused or a new query the last answer's figures
  // would read as this query's.
  const result =
    search && search.active && search.status !== "error" && search.result && search.result.query === search.query
      ? search.result
      : null;
  return (
    <footer className="status-bar">
      <span>{countText(itemCount, "item", "items")}</span>
      {text !== null && (
        <span className="index-status" data-testid="index-status">
          {index.state === "indexing" && <IndexProgress percent={indexPercent(index)} />}
          <span>{text}</span>
        </span>
      )}
      {result && (
        <span className="search-timing" data-testid="search-timing">
          {countText(result.total, "result", "results")} in {formatCount(result.tookMs)} ms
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
