// Small values of the shapes the shell sends, for the store and screen tests.

export const sampleArchive = {
  path: "C:\\Mail\\Archive.pst",
  fileName: "Archive.pst",
  sizeBytes: 1536,
  formatLabel: "Outlook data file (Unicode PST)",
  supportLevel: "supported",
  folderCount: 3,
  itemCount: 1234,
  hiddenItemCount: 5,
  warnings: [],
  openedInMs: 1500,
};

export const sampleFolders = [
  {
    id: "1.10",
    name: "Inbox",
    path: ["Inbox"],
    kind: "mail",
    itemCount: 450,
    children: [{ id: "1.11", name: "Sub", path: ["Inbox", "Sub"], kind: "mail", itemCount: 7, children: [] }],
  },
  { id: "1.12", name: "Calendar", path: ["Calendar"], kind: "calendar", itemCount: 3, children: [] },
];

export const opened = { archive: sampleArchive, folders: sampleFolders, initialFolderId: "1.10" };

export function indexStatus(state, indexed = 0, total = 0, attachments = 0, error = null) {
  return { state, indexed, total, attachments, elapsedMs: 10, error };
}

export function apiError(code = "NOT_A_PST", extra = {}) {
  return {
    code,
    title: "Not an Outlook data file",
    message: "“a.txt” is not a PST file.",
    hint: "Pick the .pst file.",
    sourceUnchanged: true,
    ...extra,
  };
}

export function job(id, state = "running", extra = {}) {
  return {
    id,
    format: "eml",
    scopeLabel: "the whole archive",
    state,
    done: 1,
    total: 10,
    attachments: 0,
    destination: "C:\\out",
    elapsedMs: 5,
    error: null,
    summary: null,
    ...extra,
  };
}
