// The page's store: a pure function from the state and one action to the next state. Where an
// action changes nothing, the very same state object comes back, so nothing renders again.
import { carriedState, initialExport, initialSearch, initialState, initialView } from "./initialState.js";
import { kMaxToasts } from "./toasts.js";
import { mergePage } from "./paging.js";

function withExport(state, changes) {
  return { ...state, export: { ...state.export, ...changes } };
}

const handlers = {
  openStarted: (state, { path }) => ({ ...carriedState(state), phase: "opening", openingPath: path }),

  // The export record starts afresh too: snapshots of the previous archive's job (cancelled while
  // this one opened) may have arrived in between.
  openSucceeded: (state, { result }) => ({
    ...state,
    phase: "open",
    openingPath: null,
    archive: result.archive,
    folders: result.folders,
    selectedFolderId: result.initialFolderId,
    pages: {},
    error: null,
    export: initialExport,
  }),

  openFailed: (state, { error }) => ({ ...state, phase: "error", openingPath: null, error }),

  closed: (state) => carriedState(state),

  errorDismissed: (state) => ({
    ...state,
    error: null,
    phase: state.archive !== null ? "open" : "welcome",
  }),

  // The version is shown as text; an answer without one leaves the welcome screen without it.
  appInfoLoaded: (state, { info }) =>
    info !== null && typeof info === "object" && typeof info.version === "string"
      ? { ...state, version: info.version }
      : state,

  folderSelected: (state, { id }) => {
    if (id === state.selectedFolderId && !state.search.active) return state;
    return {
      ...state,
      selectedFolderId: id,
      pages: {},
      selectedId: null,
      embeddedPath: [],
      selection: [],
      view: initialView,
      search: initialSearch,
    };
  },

  pageLoaded: (state, { page }) => {
    if (state.phase !== "open" || page.folderId !== state.selectedFolderId) return state;
    const entry = Object.hasOwn(state.pages, page.folderId) ? state.pages[page.folderId] : null;
    return { ...state, pages: { [page.folderId]: mergePage(entry, page) } };
  },

  messageSelected: (state, { id }) => ({
    ...state,
    selectedId: id,
    embeddedPath: [],
    view: id !== null ? state.view : initialView,
  }),

  // Both name the item and the path of the view they start from, which may be the view still on
  // display while another item loads.
  embeddedOpened: (state, { id, path, index }) => ({ ...state, selectedId: id, embeddedPath: [...path, index] }),

  embeddedBack: (state, { id, path }) => ({ ...state, selectedId: id, embeddedPath: path.slice(0, -1) }),

  viewLoading: (state, { key }) => ({
    ...state,
    view: { status: "loading", data: state.view.data, error: null, key },
  }),

  viewLoaded: (state, { key, view }) => {
    if (key !== state.view.key) return state;
    return { ...state, view: { status: "ready", data: view, error: null, key } };
  },

  viewFailed: (state, { key, error }) => {
    if (key !== state.view.key) return state;
    return { ...state, view: { status: "error", data: null, error, key } };
  },

  searchStarted: (state, { query }) => ({
    ...state,
    search: { query, active: true, status: "loading", result: state.search.result, error: null },
    selectedId: null,
    embeddedPath: [],
    view: initialView,
  }),

  searchLoaded: (state, { result }) => {
    if (!state.search.active || result.query !== state.search.query) return state;
    return {
      ...state,
      search: { ...state.search, status: "ready", result, error: null },
      index: result.index,
    };
  },

  searchFailed: (state, { query, error }) => {
    if (query !== state.search.query) return state;
    return { ...state, search: { ...state.search, status: "error", error } };
  },

  searchCleared: (state) => ({
    ...state,
    search: initialSearch,
    selectedId: null,
    embeddedPath: [],
    view: initialView,
  }),

  indexProgress: (state, { status }) => ({ ...state, index: status }),

  selectionToggled: (state, { id }) => ({
    ...state,
    selection: state.selection.includes(id)
      ? state.selection.filter((ticked) => ticked !== id)
      : [...state.selection, id],
  }),

  selectionCleared: (state) => (state.selection.length === 0 ? state : { ...state, selection: [] }),

  exportOpened: (state, { scope, format, folderItemCount }) =>
    withExport(state, {
      open: true,
      scope,
      format,
      folderItemCount,
      job: null,
      starting: false,
      error: null,
    }),

  exportClosed: (state) => withExport(state, { open: false, job: null, starting: false, error: null }),

  exportFormatSet: (state, { format }) => withExport(state, { format, error: null }),

  exportScopeSet: (state, { scope }) => withExport(state, { scope, error: null }),

  exportSubfoldersSet: (state, { value }) => withExport(state, { includeSubfolders: value }),

  exportDestinationSet: (state, { path }) => withExport(state, { destination: path, error: null }),

  exportStarting: (state) => withExport(state, { starting: true, error: null }),

  exportStartFailed: (state, { error }) => withExport(state, { starting: false, error }),

  exportJobUpdated: (state, { job }) => withExport(state, { open: true, starting: false, job, error: null }),

  toastAdded: (state, { toast }) => ({
    ...state,
    toasts: [...state.toasts.slice(-(kMaxToasts - 1)), toast],
  }),

  toastDismissed: (state, { id }) => {
    if (!state.toasts.some((toast) => toast.id === id)) return state;
    return { ...state, toasts: state.toasts.filter((toast) => toast.id !== id) };
  },

  infoToggled: (state, { open }) => ({ ...state, infoOpen: open }),
};

export const actionTypes = Object.freeze(Object.keys(handlers));

export function archiveReducer(state, action) {
  if (action === null || typeof action !== "object" || !Object.hasOwn(handlers, action.type)) {
    return state;
  }
  return handlers[action.type](state, action);
}

// The store's first state: `initial` laid over the initial state field by field.
export function createInitialState(initial) {
  return initial ? { ...initialState, ...initial } : initialState;
}
