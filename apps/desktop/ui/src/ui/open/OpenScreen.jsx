// The screen of an open archive: header, summary bar, three columns, status bar and the layers
// above them (drop overlay, info panel, export dialog).
import { useRef } from "react";
import { useArchive } from "../../state/ArchiveProvider.jsx";
import { ExportDialog } from "../../views/ExportDialog.jsx";
import { FolderItemsView } from "../../views/FolderItemsView.jsx";
import { FolderTree } from "../../views/FolderTree.jsx";
import { ReadingPane } from "../../views/ReadingPane.jsx";
import { SearchView } from "../../views/SearchView.jsx";
import { ArchiveInfoPanel } from "./ArchiveInfoPanel.jsx";
import { DropOverlay } from "./DropOverlay.jsx";
import { Header } from "./Header.jsx";
import { StatusBar } from "./StatusBar.jsx";
import { SummaryBar } from "./SummaryBar.jsx";
import { useWindowKeys } from "./useWindowKeys.js";

export function OpenScreen({ dragActive }) {
  const { state, actions } = useArchive();
  const searchRef = useRef(null);
  const { archive, search, infoOpen } = state;
  useWindowKeys({
    searchRef,
    infoOpen,
    searchActive: search.active,
    setInfoOpen: actions.setInfoOpen,
    clearSearch: actions.clearSearch,
    subscribeKeys: actions.subscribeUnhandledKeys,
  });

  return (
    <div className="open-screen">
      <Header
        fileName={archive.fileName}
        searchRef={searchRef}
        searchActive={search.active}
        onSearch={actions.runSearch}
        onClearSearch={actions.clearSearch}
        onInfo={() => actions.setInfoOpen(true)}
        onOpenAnother={actions.pickAndOpen}
        selectionCount={state.selection.length}
        onExport={actions.openExport}
        onClearSelection={actions.clearSelection}
      />
      <SummaryBar archive={archive} index={state.index} />
      <div className="columns">
        <div className="column-folders">
          <FolderTree
            folders={state.folders}
            selectedId={search.active ? null : state.selectedFolderId}
            onSelect={actions.selectFolder}
          />
        </div>
        <div className="column-items">{search.active ? <SearchView /> : <FolderItemsView />}</div>
        <section className="column-reading" aria-label="Reading pane">
          <ReadingPane />
        </section>
      </div>
      <StatusBar index={state.index} search={search} itemCount={archive.itemCount} />
      {dragActive && <DropOverlay />}
      {infoOpen && (
        <ArchiveInfoPanel archive={archive} index={state.index} onClose={() => actions.setInfoOpen(false)} />
      )}
      <ExportDialog />
    </div>
  );
}
