// Places for the views that come later (folder tree, item lists, reading pane, search box and view,
// export dialog). Each takes the inputs its view will take and draws an empty area in its place,
// so the frame of the open screen can be laid out and tested on its own.

export function SearchBoxSlot() {
  return <div className="slot slot-search" data-slot="search-box" />;
}

export function FolderTreeSlot() {
  return <div className="slot slot-fill" data-slot="folder-tree" />;
}

export function FolderItemsSlot() {
  return <div className="slot slot-fill" data-slot="folder-items" />;
}

export function SearchViewSlot() {
  return <div className="slot slot-fill" data-slot="search-view" />;
}

export function ReadingPaneSlot() {
  return <div className="slot slot-fill" data-slot="reading-pane" />;
}

// The export dialog draws nothing until it is built.
export function ExportDialogSlot() {
  return null;
}
