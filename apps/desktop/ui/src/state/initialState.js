// The page's whole state at start, and the records that actions put back to their first values.

export const initialView = Object.freeze({ status: "idle", data: null, error: null, key: null });

export const initialSearch = Object.freeze({
  query: "",
  active: false,
  status: "idle",
  result: null,
  error: null,
});

export const initialExport = Object.freeze({
  open: false,
  format: "eml",
  scope: "archive",
  includeSubfolders: true,
  destination: null,
  folderItemCount: 0,
  job: null,
  starting: false,
  error: null,
});

export const initialState = Object.freeze({
  phase: "welcome",
  openingPath: null,
  archive: null,
  folders: [],
  selectedFolderId: null,
  pages: {},
  selectedId: null,
  embeddedPath: [],
  view: initialView,
  search: initialSearch,
  index: null,
  error: null,
  toasts: [],
  infoOpen: false,
  version: null,
  selection: [],
  export: initialExport,
});

// Every open and close starts from here: only the toasts on screen and the version survive.
export function carriedState(state) {
  return { ...initialState, toasts: state.toasts, version: state.version };
}
