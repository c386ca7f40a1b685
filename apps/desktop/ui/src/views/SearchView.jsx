// The middle column while a search is active: the query, the truncation and indexing notices, and
// the hits in the virtual item list, or the error of the last request.
import { useCallback } from "react";
import { formatCount } from "../format/index.js";
import { useArchive } from "../state/ArchiveProvider.jsx";
import { MessageList } from "./MessageList.jsx";
import "../styles/views.css";

const kNoRows = Object.freeze([]);

export function SearchView() {
  const { state, actions } = useArchive();
  const { search, index } = state;
  const { result } = search;
  const rows = result !== null ? result.rows : kNoRows;
  const loading = search.status === "loading";
  const { selectMessage, runSearch, clearSearch } = actions;
  const getRow = useCallback((i) => rows[i], [rows]);
  const onSelect = useCallback((row) => selectMessage(row.id), [selectMessage]);
  const title = loading && !result ? "Searching…" : `Results for ${search.query}`;
  const truncated = result !== null && result.total > rows.length;
  return (
    <div className="search-view">
      <div className="search-header">
        <div className="search-title-line">
          <span className="search-title">{title}</span>
          <button type="button" className="button-text-small" onClick={clearSearch}>
            Clear
          </button>
        </div>
        {truncated && (
          <p className="search-notice">
            Showing the first {formatCount(rows.length)} of {formatCount(result.total)}. Add terms to narrow the search.
          </p>
        )}
        {index && index.state === "indexing" && (
          <p className="search-notice">
            Still indexing — more results may appear.{" "}
            <button type="button" className="button-link" onClick={() => runSearch(search.query)}>
              Refresh results
            </button>
          </p>
        )}
      </div>
      {search.status === "error" && search.error ? (
        <div className="search-error" role="alert">
          <p className="search-error-title">{search.error.title}</p>
          <p>{search.error.message}</p>
          {search.error.hint ? <p>{search.error.hint}</p> : null}
        </div>
      ) : (
        <MessageList
          count={rows.length}
          getRow={getRow}
          selectedId={state.selectedId}
          onSelect={onSelect}
          label="Search results"
          emptyText={loading ? "Searching…" : "No items match this search."}
        />
      )}
    </div>
  );
}
