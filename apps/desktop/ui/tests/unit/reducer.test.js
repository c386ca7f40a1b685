import { describe, expect, test } from "vitest";
import { initialExport, initialSearch, initialState, initialView } from "../../src/state/initialState.js";
import { actionTypes, archiveReducer, createInitialState } from "../../src/state/reducer.js";
import { apiError, indexStatus, job, opened, sampleArchive, sampleFolders } from "./fixtures.js";

const openState = archiveReducer(archiveReducer(initialState, { type: "openStarted", path: "C:\\a.pst" }), {
  type: "openSucceeded",
  result: opened,
});
const toast = (id, tone = "info") => ({ id, tone, title: `t${id}`, detail: "" });
const withSearch = (search) => ({ ...openState, search: { ...initialSearch, ...search } });

// Each row: the name, the state before, the action, and what the state after must show.
const changes = [
  [
    "openStarted carries only toasts and version",
    {
      ...openState,
      toasts: [toast(1)],
      version: "1.0",
      export: { ...initialExport, destination: "C:\\x" },
      infoOpen: true,
    },
    { type: "openStarted", path: "C:\\b.pst" },
    { ...initialState, toasts: [toast(1)], version: "1.0", phase: "opening", openingPath: "C:\\b.pst" },
  ],
  [
    "openSucceeded shows the archive",
    { ...initialState, phase: "opening", openingPath: "C:\\a.pst" },
    { type: "openSucceeded", result: opened },
    { ...initialState, phase: "open", archive: sampleArchive, folders: sampleFolders, selectedFolderId: "1.10" },
  ],
  [
    "openSucceeded starts without the export dialog of the archive before",
    { ...initialState, phase: "opening", export: { ...initialExport, open: true, job: job(3, "cancelled") } },
    { type: "openSucceeded", result: opened },
    { export: initialExport },
  ],
  [
    "openFailed",
    { ...initialState, phase: "opening", openingPath: "p" },
    { type: "openFailed", error: apiError() },
    { phase: "error", openingPath: null, error: apiError() },
  ],
  [
    "closed",
    { ...openState, toasts: [toast(2)], version: "2" },
    { type: "closed" },
    { ...initialState, toasts: [toast(2)], version: "2" },
  ],
  [
    "errorDismissed without an archive",
    { ...initialState, phase: "error", error: apiError() },
    { type: "errorDismissed" },
    { phase: "welcome", error: null },
  ],
  [
    "errorDismissed with an archive",
    { ...openState, phase: "error", error: apiError() },
    { type: "errorDismissed" },
    { phase: "open", error: null },
  ],
  [
    "appInfoLoaded",
    initialState,
    { type: "appInfoLoaded", info: { version: "1.2.3", platform: "windows", ostEnabled: false } },
    { version: "1.2.3" },
  ],
  [
    "folderSelected another folder",
    {
      ...openState,
      pages: { "1.10": { total: 1, rows: {}, loaded: [] } },
      selectedId: "1.99",
      embeddedPath: [1],
      selection: ["a"],
      view: { ...initialView, status: "ready" },
    },
    { type: "folderSelected", id: "1.12" },
    {
      selectedFolderId: "1.12",
      pages: {},
      selectedId: null,
      embeddedPath: [],
      selection: [],
      view: initialView,
      search: initialSearch,
    },
  ],
  [
    "folderSelected the same folder while searching ends the search",
    {
      ...withSearch({ query: "x", active: true, status: "ready" }),
      selection: ["a"],
      pages: { "1.10": { total: 1, rows: {}, loaded: [] } },
    },
    { type: "folderSelected", id: "1.10" },
    { search: initialSearch, selection: [], pages: {} },
  ],
  [
    "pageLoaded for the selected folder",
    openState,
    { type: "pageLoaded", page: { folderId: "1.10", total: 450, offset: 0, rows: [{ id: "r" }] } },
    { pages: { "1.10": { total: 450, rows: { 0: { id: "r" } }, loaded: [[0, 1]] } } },
  ],
  [
    "messageSelected keeps the view on display",
    { ...openState, view: { status: "ready", data: { id: "old" }, error: null, key: "k" }, embeddedPath: [2] },
    { type: "messageSelected", id: "1.5" },
    { selectedId: "1.5", embeddedPath: [], view: { status: "ready", data: { id: "old" }, error: null, key: "k" } },
  ],
  [
    "messageSelected null resets the view",
    { ...openState, selectedId: "1.5", view: { status: "ready", data: {}, error: null, key: "k" } },
    { type: "messageSelected", id: null },
    { selectedId: null, view: initialView },
  ],
  [
    "embeddedOpened",
    { ...openState, selectedId: "1.5", embeddedPath: [0] },
    { type: "embeddedOpened", id: "1.5", path: [0], index: 3 },
    { selectedId: "1.5", embeddedPath: [0, 3] },
  ],
  [
    "embeddedOpened from the view still shown",
    { ...openState, selectedId: "1.6", embeddedPath: [] },
    { type: "embeddedOpened", id: "1.5", path: [1], index: 0 },
    { selectedId: "1.5", embeddedPath: [1, 0] },
  ],
  [
    "embeddedBack",
    { ...openState, selectedId: "1.5", embeddedPath: [0, 3] },
    { type: "embeddedBack", id: "1.5", path: [0, 3] },
    { embeddedPath: [0] },
  ],
  [
    "embeddedBack from the view still shown",
    { ...openState, selectedId: "1.6", embeddedPath: [] },
    { type: "embeddedBack", id: "1.5", path: [2, 4] },
    { selectedId: "1.5", embeddedPath: [2] },
  ],
  [
    "embeddedBack on an empty path",
    openState,
    { type: "embeddedBack", id: "1.5", path: [] },
    { selectedId: "1.5", embeddedPath: [] },
  ],
  [
    "viewLoading keeps the data",
    { ...openState, view: { status: "ready", data: { id: "a" }, error: null, key: "a|" } },
    { type: "viewLoading", key: "b|" },
    { view: { status: "loading", data: { id: "a" }, error: null, key: "b|" } },
  ],
  [
    "viewLoaded for the current key",
    { ...openState, view: { ...initialView, status: "loading", key: "b|" } },
    { type: "viewLoaded", key: "b|", view: { id: "b" } },
    { view: { status: "ready", data: { id: "b" }, error: null, key: "b|" } },
  ],
  [
    "viewFailed for the current key",
    { ...openState, view: { status: "loading", data: { id: "a" }, error: null, key: "b|" } },
    { type: "viewFailed", key: "b|", error: apiError("ITEM_NOT_FOUND") },
    { view: { status: "error", data: null, error: apiError("ITEM_NOT_FOUND"), key: "b|" } },
  ],
  [
    "searchStarted keeps the last result",
    { ...withSearch({ result: { query: "a" } }), selectedId: "1.5", embeddedPath: [1] },
    { type: "searchStarted", query: "b" },
    {
      search: { query: "b", active: true, status: "loading", result: { query: "a" }, error: null },
      selectedId: null,
      embeddedPath: [],
      view: initialView,
    },
  ],
  [
    "searchLoaded for the query held",
    withSearch({ query: "b", active: true, status: "loading" }),
    {
      type: "searchLoaded",
      result: { query: "b", rows: [], total: 0, tookMs: 1, index: indexStatus("complete", 9, 9) },
    },
    {
      search: {
        query: "b",
        active: true,
        status: "ready",
        result: { query: "b", rows: [], total: 0, tookMs: 1, index: indexStatus("complete", 9, 9) },
        error: null,
      },
      index: indexStatus("complete", 9, 9),
    },
  ],
  [
    "searchFailed for the query held",
    withSearch({ query: "b", active: true, status: "loading", result: { query: "a" } }),
    { type: "searchFailed", query: "b", error: apiError("INVALID_QUERY") },
    { search: { query: "b", active: true, status: "error", result: { query: "a" }, error: apiError("INVALID_QUERY") } },
  ],
  [
    "searchCleared",
    { ...withSearch({ query: "b", active: true }), selectedId: "1.5" },
    { type: "searchCleared" },
    { search: initialSearch, selectedId: null, embeddedPath: [], view: initialView },
  ],
  [
    "indexProgress",
    openState,
    { type: "indexProgress", status: indexStatus("indexing", 1, 2) },
    { index: indexStatus("indexing", 1, 2) },
  ],
  [
    "selectionToggled adds",
    { ...openState, selection: ["a"] },
    { type: "selectionToggled", id: "b" },
    { selection: ["a", "b"] },
  ],
  [
    "selectionToggled removes",
    { ...openState, selection: ["a", "b"] },
    { type: "selectionToggled", id: "a" },
    { selection: ["b"] },
  ],
  ["selectionCleared", { ...openState, selection: ["a"] }, { type: "selectionCleared" }, { selection: [] }],
  [
    "exportOpened keeps destination and subfolders",
    {
      ...openState,
      export: {
        ...initialExport,
        destination: "C:\\d",
        includeSubfolders: false,
        job: job(1),
        starting: true,
        error: apiError(),
      },
    },
    { type: "exportOpened", scope: "folder", format: "mbox", folderItemCount: 450 },
    {
      export: {
        ...initialExport,
        open: true,
        scope: "folder",
        format: "mbox",
        folderItemCount: 450,
        destination: "C:\\d",
        includeSubfolders: false,
      },
    },
  ],
  [
    "exportClosed",
    { ...openState, export: { ...initialExport, open: true, job: job(1), starting: true, error: apiError() } },
    { type: "exportClosed" },
    { export: initialExport },
  ],
  [
    "exportFormatSet",
    { ...openState, export: { ...initialExport, error: apiError() } },
    { type: "exportFormatSet", format: "attachments" },
    { export: { ...initialExport, format: "attachments" } },
  ],
  [
    "exportScopeSet",
    { ...openState, export: { ...initialExport, error: apiError() } },
    { type: "exportScopeSet", scope: "selection" },
    { export: { ...initialExport, scope: "selection" } },
  ],
  [
    "exportSubfoldersSet keeps the error",
    { ...openState, export: { ...initialExport, error: apiError() } },
    { type: "exportSubfoldersSet", value: false },
    { export: { ...initialExport, includeSubfolders: false, error: apiError() } },
  ],
  [
    "exportDestinationSet",
    { ...openState, export: { ...initialExport, error: apiError() } },
    { type: "exportDestinationSet", path: "C:\\o" },
    { export: { ...initialExport, destination: "C:\\o" } },
  ],
  [
    "exportStarting",
    { ...openState, export: { ...initialExport, error: apiError() } },
    { type: "exportStarting" },
    { export: { ...initialExport, starting: true } },
  ],
  [
    "exportStartFailed",
    { ...openState, export: { ...initialExport, starting: true } },
    { type: "exportStartFailed", error: apiError("DESTINATION_INVALID") },
    { export: { ...initialExport, error: apiError("DESTINATION_INVALID") } },
  ],
  [
    "exportJobUpdated opens the dialog",
    { ...openState, export: { ...initialExport, starting: true, error: apiError() } },
    { type: "exportJobUpdated", job: job(2) },
    { export: { ...initialExport, open: true, job: job(2) } },
  ],
  [
    "toastAdded pushes out the oldest of four",
    { ...initialState, toasts: [toast(1), toast(2), toast(3), toast(4)] },
    { type: "toastAdded", toast: toast(5) },
    { toasts: [toast(2), toast(3), toast(4), toast(5)] },
  ],
  [
    "toastDismissed",
    { ...initialState, toasts: [toast(1), toast(2)] },
    { type: "toastDismissed", id: 1 },
    { toasts: [toast(2)] },
  ],
  ["infoToggled", openState, { type: "infoToggled", open: true }, { infoOpen: true }],
];

// Each row: the name, the state, and an action that must hand back the very same state.
const unchanged = [
  ["folderSelected the selected folder without a search", openState, { type: "folderSelected", id: "1.10" }],
  [
    "pageLoaded for another folder",
    openState,
    { type: "pageLoaded", page: { folderId: "1.12", total: 3, offset: 0, rows: [] } },
  ],
  [
    "pageLoaded outside the open phase",
    { ...openState, phase: "opening" },
    { type: "pageLoaded", page: { folderId: "1.10", total: 3, offset: 0, rows: [] } },
  ],
  [
    "viewLoaded for an old key",
    { ...openState, view: { ...initialView, status: "loading", key: "new|" } },
    { type: "viewLoaded", key: "old|", view: {} },
  ],
  [
    "viewFailed for an old key",
    { ...openState, view: { ...initialView, status: "loading", key: "new|" } },
    { type: "viewFailed", key: "old|", error: apiError() },
  ],
  [
    "searchLoaded with another echoed query",
    withSearch({ query: "b", active: true, status: "loading" }),
    { type: "searchLoaded", result: { query: " b" } },
  ],
  [
    "searchLoaded after the search was cleared",
    withSearch({ query: "", active: false }),
    { type: "searchLoaded", result: { query: "" } },
  ],
  [
    "searchFailed for a replaced query",
    withSearch({ query: "c", active: true }),
    { type: "searchFailed", query: "b", error: apiError() },
  ],
  ["appInfoLoaded without an answer", initialState, { type: "appInfoLoaded", info: null }],
  ["appInfoLoaded without a text version", initialState, { type: "appInfoLoaded", info: { version: { bad: 1 } } }],
  ["selectionCleared with nothing ticked", openState, { type: "selectionCleared" }],
  ["toastDismissed of a toast not shown", { ...initialState, toasts: [toast(1)] }, { type: "toastDismissed", id: 9 }],
  ["an unknown action type", openState, { type: "nonsense" }],
  ["an action that is not a record", openState, null],
  ["an inherited name as type", openState, { type: "toString" }],
];

describe("archiveReducer", () => {
  test.each(changes)("%s", (_name, before, action, expected) => {
    const frozen = structuredClone(before);
    const after = archiveReducer(before, action);
    expect(after).not.toBe(before);
    expect(after).toMatchObject(expected);
    expect(before).toEqual(frozen);
  });

  test.each(unchanged)("%s gives the same state", (_name, before, action) => {
    expect(archiveReducer(before, action)).toBe(before);
  });

  test("every action type of the store is covered by a row", () => {
    const covered = new Set(changes.map(([, , action]) => action.type));
    expect(actionTypes.filter((type) => !covered.has(type))).toEqual([]);
  });

  test("the initial state can be laid over field by field", () => {
    expect(createInitialState()).toBe(initialState);
    expect(createInitialState({ phase: "open", version: "x" })).toEqual({
      ...initialState,
      phase: "open",
      version: "x",
    });
  });
});
