// The bar on top of the open screen: the file name, the search box and the archive-wide buttons.
import { formatCount } from "../../format/index.js";
import { SearchBox } from "../../views/SearchBox.jsx";

export function Header({
  fileName,
  searchRef,
  searchActive,
  onSearch,
  onClearSearch,
  onInfo,
  onOpenAnother,
  selectionCount,
  onExport,
  onClearSelection,
}) {
  return (
    <header className="header">
      <span className="header-file" title={fileName}>
        {fileName}
      </span>
      <SearchBox searchRef={searchRef} searchActive={searchActive} onSearch={onSearch} onClearSearch={onClearSearch} />
      {selectionCount > 0 && (
        <span className="selection-chip" data-testid="selection-count">
          {formatCount(selectionCount)} selected
          <button type="button" className="selection-clear" aria-label="Clear selection" onClick={onClearSelection}>
            ×
          </button>
        </span>
      )}
      <button type="button" className="button-plain" onClick={() => onExport()}>
        Export…
      </button>
      <button type="button" className="button-plain" onClick={onInfo}>
        Archive info
      </button>
      <button type="button" className="button-plain" onClick={onOpenAnother}>
        Open another…
      </button>
    </header>
  );
}
