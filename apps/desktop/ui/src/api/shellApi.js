// The page's one way to reach the desktop shell: each shell command, the progress events, the
// window's file drops and the save dialog, over the IPC object the shell injects (README.md).
//
// Loaded on demand only when that object is present, so a plain browser never runs it. Every
// answer and progress payload passes the shape checks of replies.js on its way in.
import { normalizeError } from "./errors.js";
import { bodyFrameEvents, dragDropEvents, progressEvents } from "./events.js";
import { withCheckedReplies } from "./replies.js";

const kSaveDialogCommand = "plugin:dialog|save";
// A drop names files the user chose; more than this is not a real drop and is cut.
const kMaxDroppedPaths = 4096;

// Runs a clean-up function that may throw or return a rejected promise; stop functions never fail.
function runQuietly(fn) {
  try {
    const result = fn();
    if (result && typeof result.then === "function") result.then(undefined, () => {});
  } catch {
    // Nothing to report: the listener is gone either way.
  }
}

// The IPC call as a promise, also when invoking throws (a broken channel).
function invoke(ipc, name, args) {
  try {
    return Promise.resolve(ipc.invoke(name, args));
  } catch (failure) {
    return Promise.reject(failure);
  }
}

export function callCommand(ipc, name, args) {
  return invoke(ipc, name, args).then(
    (result) => result,
    (failure) => {
      throw normalizeError(failure);
    },
  );
}

// Returns the stop function at once; the shell's listener arrives later. A stop that comes first
// removes that listener the moment it exists, so nothing keeps listening.
export function subscribeEvent(ipc, name, handler) {
  let stopped = false;
  let unlisten = null;
  const deliver = (envelope) => {
    if (!stopped) handler(envelope === null || envelope === undefined ? undefined : envelope.payload);
  };
  let setup;
  try {
    setup = Promise.resolve(ipc.listen(name, deliver));
  } catch (failure) {
    setup = Promise.reject(failure);
  }
  setup.then(
    (fn) => {
      if (typeof fn !== "function") return;
      if (stopped) runQuietly(fn);
      else unlisten = fn;
    },
    () => {},
  );
  return () => {
    if (stopped) return;
    stopped = true;
    if (unlisten !== null) {
      const fn = unlisten;
      unlisten = null;
      runQuietly(fn);
    }
  };
}

function droppedPaths(payload) {
  const paths = payload !== null && typeof payload === "object" ? payload.paths : undefined;
  if (!Array.isArray(paths)) return [];
  const result = [];
  for (const path of paths) {
    if (result.length >= kMaxDroppedPaths) break;
    if (typeof path === "string") result.push(path);
  }
  return result;
}

export function onFileDrop(ipc, handler) {
  const stops = [
    subscribeEvent(ipc, dragDropEvents.enter, () => handler({ type: "over" })),
    subscribeEvent(ipc, dragDropEvents.over, () => handler({ type: "over" })),
    subscribeEvent(ipc, dragDropEvents.drop, (payload) => handler({ type: "drop", paths: droppedPaths(payload) })),
    subscribeEvent(ipc, dragDropEvents.leave, () => handler({ type: "leave" })),
  ];
  return () => {
    for (const stop of stops) stop();
  };
}

// A dialog failure comes back as it came: every caller normalises it itself.
export function pickSavePath(ipc, defaultPath, filters) {
  const options = { defaultPath };
  if (filters !== undefined && filters !== null) options.filters = filters;
  return invoke(ipc, kSaveDialogCommand, { options }).then((path) => (typeof path === "string" ? path : null));
}

export function createPageApi(ipc) {
  const call = (name, args = {}) => callCommand(ipc, name, args);
  const callForNothing = (name, args) => call(name, args).then(() => undefined);
  return withCheckedReplies({
    appInfo: () => call("app_info"),
    openArchive: (path) => call("open_archive", { path }),
    closeArchive: () => callForNothing("close_archive"),
    listMessages: (folderId, offset, limit) => call("list_messages", { folderId, offset, limit }),
    getMessage: (id, embeddedPath) => call("get_message", { id, embeddedPath }),
    saveAttachment: (id, embeddedPath, index, destination) =>
      call("save_attachment", { id, embeddedPath, index, destination }),
    exportMessageEml: (id, embeddedPath, destination) => call("export_message_eml", { id, embeddedPath, destination }),
    search: (query, offset, limit) => call("search", { query, offset, limit }),
    indexStatus: () => call("index_status"),
    openExternalLink: (url) => callForNothing("open_external_link", { url }),
    onIndexProgress: (handler) => subscribeEvent(ipc, progressEvents.indexProgress, handler),
    onExportProgress: (handler) => subscribeEvent(ipc, progressEvents.exportProgress, handler),
    pickExportFolder: () => call("pick_export_folder"),
    startExport: (format, scope, destination) => call("start_export", { format, scope, destination }),
    exportJobStatus: () => call("export_job_status"),
    cancelExportJob: () => callForNothing("cancel_export_job"),
    openOutputFolder: (path) => callForNothing("open_output_folder", { path }),
    track: (event) => callForNothing("track_event", { event }).catch(() => undefined),
    pickArchiveFile: () => call("pick_archive_file"),
    pickSavePath: (defaultPath, filters) => pickSavePath(ipc, defaultPath, filters),
    onFileDrop: (handler) => onFileDrop(ipc, handler),
    onBodyLink: (handler) =>
      subscribeEvent(ipc, bodyFrameEvents.link, (payload) => {
        if (payload !== null && typeof payload === "object" && typeof payload.url === "string") handler(payload.url);
      }),
    onUnhandledKey: (handler) =>
      subscribeEvent(ipc, bodyFrameEvents.unhandledKey, (payload) => {
        if (payload !== null && typeof payload === "object" && typeof payload.key === "string") handler(payload);
      }),
  });
}
