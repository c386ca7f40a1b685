// The operations the views call and the page's standing effects (the progress subscriptions, the
// application information, the loading of item views and the window's file drops). They alone
// talk to PageApi, turn answers into reducer actions, drop answers that are no longer current and
// send each failure where the user sees it (the failure routes below). The answers come checked
// (api/replies.js): their lists are lists and their texts texts.
//
// Failure routes:
//   open_archive                      -> the error screen (openFailed)
//   pick_archive_file                 -> an error toast
//   index_status after an open        -> nothing
//   close_archive                     -> nothing; the welcome screen all the same
//   list_messages                     -> an error toast while the request generation holds
//   get_message                       -> the reading pane (viewFailed)
//   search                            -> the search view (searchFailed)
//   save dialog, save_attachment,
//   export_message_eml                -> an error toast
//   open_external_link                -> an error toast
//   pick_export_folder, cancel_export_job,
//   open_output_folder                -> an error toast
//   start_export                      -> the export dialog's error line (exportStartFailed)
//   app_info, track_event             -> nothing
import { normalizeError } from "../api/errors.js";
import { findFolder, sanitizeFileName } from "../format/index.js";
import { createJobTracker } from "./exportJobs.js";
import { kPageSize, missingPageStarts } from "./paging.js";
import { emlSaveToast, endedJobToast, errorToastRecord, savedFileDetail } from "./toasts.js";
import { viewKey } from "./viewKey.js";

export const kSearchLimit = 1000;
export const emlSaveFilters = Object.freeze([
  Object.freeze({ name: "Email message (EML)", extensions: Object.freeze(["eml"]) }),
]);

// The path a drop opens: the first ".pst" file in any letter case, else the first path.
export function droppedPathToOpen(paths) {
  if (!Array.isArray(paths) || paths.length === 0) return null;
  const pst = paths.find((path) => typeof path === "string" && path.toLowerCase().endsWith(".pst"));
  if (pst !== undefined) return pst;
  return typeof paths[0] === "string" ? paths[0] : null;
}

function defaultExportScope(state) {
  if (state.selection.length > 0) return "selection";
  if (state.selectedFolderId !== null) return "folder";
  return "archive";
}

function exportScopeArgument(state) {
  const { scope, includeSubfolders } = state.export;
  if (scope === "selection") return { type: "selection", ids: [...state.selection] };
  if (scope === "folder" && state.selectedFolderId !== null) {
    return { type: "folder", folderId: state.selectedFolderId, includeSubfolders };
  }
  return { type: "archive" };
}

function emlNameForAttachment(attachment) {
  const suggested = attachment.suggestedFileName;
  if (suggested.toLowerCase().endsWith(".eml")) return suggested;
  return `${sanitizeFileName(attachment.name ?? suggested)}.eml`;
}

// `state` is the store's first state; the provider hands on each state it commits through
// `effects.stateCommitted`. Actions read the last committed state: they never see what pending
// actions will make.
export function createActions({ api, dispatch, state }) {
  let committed = state;
  const getState = () => committed;
  // Raised by every open, close and change of folder; page answers of an older one are dropped.
  let requestGeneration = 0;
  // Raised by every open and close alone, so a change of folder does not drop an open's answers.
  let openGeneration = 0;
  const inFlight = new Set();
  let toastCounter = 0;
  // Which export snapshots are shown: none of an archive no longer open, none out of order.
  const jobs = createJobTracker();

  const toast = ({ tone, title, detail }) => {
    toastCounter += 1;
    dispatch({ type: "toastAdded", toast: { id: toastCounter, tone, title, detail } });
  };
  const errorToast = (failure) => toast(errorToastRecord(failure));

  const startNewGeneration = () => {
    requestGeneration += 1;
    inFlight.clear();
  };

  const applyJob = (job) => {
    if (jobs.accept(job)) dispatch({ type: "exportJobUpdated", job });
    else if (jobs.endedUnseen(job)) toast(endedJobToast(job));
  };

  // The item on display, which every action of the reading pane acts on. While the next item
  // loads the previous view stays shown, so the id and the path are the view's own, not the
  // selection's; without a view on display (its error block) they are the selection's.
  const currentItem = () => {
    const { selectedId, embeddedPath, view } = getState();
    if (selectedId === null) return null;
    const shown = view.data;
    if (shown === null || shown === undefined) return { id: selectedId, path: embeddedPath, view: null };
    return { id: shown.id, path: shown.embeddedPath, view: shown };
  };

  const openEmbedded = (index) => {
    const item = currentItem();
    if (item !== null) dispatch({ type: "embeddedOpened", id: item.id, path: item.path, index });
  };

  const embeddedBack = () => {
    const item = currentItem();
    if (item !== null) dispatch({ type: "embeddedBack", id: item.id, path: item.path });
  };

  const openPath = async (path) => {
    startNewGeneration();
    openGeneration += 1;
    const myOpen = openGeneration;
    jobs.archiveReplaced();
    dispatch({ type: "openStarted", path });
    let result;
    try {
      result = await api.openArchive(path);
    } catch (failure) {
      // A newer open (or a close) has taken over: this answer is not the archive on display.
      if (myOpen === openGeneration) dispatch({ type: "openFailed", error: normalizeError(failure) });
      return;
    }
    if (myOpen !== openGeneration) return;
    dispatch({ type: "openSucceeded", result });
    api.indexStatus().then(
      (status) => {
        if (myOpen === openGeneration) dispatch({ type: "indexProgress", status });
      },
      () => {},
    );
  };

  const pickAndOpen = async () => {
    let path;
    try {
      path = await api.pickArchiveFile();
    } catch (failure) {
      errorToast(failure);
      return;
    }
    if (path === null || path === undefined) return;
    await openPath(path);
  };

  const close = async () => {
    startNewGeneration();
    openGeneration += 1;
    jobs.archiveReplaced();
    try {
      await api.closeArchive();
    } catch {
      // The welcome screen comes all the same.
    }
    dispatch({ type: "closed" });
  };

  const selectFolder = (id) => {
    const state = getState();
    if (id === state.selectedFolderId && !state.search.active) return;
    startNewGeneration();
    dispatch({ type: "folderSelected", id });
  };

  const ensureRange = (folderId, start, end) => {
    const state = getState();
    if (state.phase !== "open" || folderId !== state.selectedFolderId) return;
    const generation = requestGeneration;
    const entry = Object.hasOwn(state.pages, folderId) ? state.pages[folderId] : null;
    for (const offset of missingPageStarts(entry, start, end)) {
      const key = `${generation}:${folderId}:${offset}`;
      if (inFlight.has(key)) continue;
      inFlight.add(key);
      api.listMessages(folderId, offset, kPageSize).then(
        (page) => {
          inFlight.delete(key);
          if (generation === requestGeneration) dispatch({ type: "pageLoaded", page });
        },
        (failure) => {
          inFlight.delete(key);
          if (generation === requestGeneration) errorToast(failure);
        },
      );
    }
  };

  const runSearch = async (text) => {
    const query = typeof text === "string" ? text.trim() : "";
    if (query === "") {
      dispatch({ type: "searchCleared" });
      return;
    }
    dispatch({ type: "searchStarted", query });
    // The same words searched again in the next archive must not take this archive's answer.
    const myOpen = openGeneration;
    try {
      const result = await api.search(query, 0, kSearchLimit);
      if (myOpen === openGeneration) dispatch({ type: "searchLoaded", result });
    } catch (failure) {
      if (myOpen === openGeneration) dispatch({ type: "searchFailed", query, error: normalizeError(failure) });
    }
  };

  const saveAttachment = async (attachment) => {
    const item = currentItem();
    if (item === null || !attachment || attachment.canSave !== true) return;
    try {
      const destination = await api.pickSavePath(attachment.suggestedFileName);
      if (destination === null || destination === undefined) return;
      const saved = await api.saveAttachment(item.id, item.path, attachment.index, destination);
      toast({ tone: "success", title: "Attachment saved", detail: savedFileDetail(saved) });
    } catch (failure) {
      errorToast(failure);
    }
  };

  const saveEml = async (item, path, suggestedName) => {
    try {
      const destination = await api.pickSavePath(suggestedName, emlSaveFilters);
      if (destination === null || destination === undefined) return;
      const saved = await api.exportMessageEml(item.id, path, destination);
      toast(emlSaveToast(saved));
    } catch (failure) {
      errorToast(failure);
    }
  };

  const saveEmbeddedAsEml = async (attachment) => {
    const item = currentItem();
    if (item === null || !attachment) return;
    await saveEml(item, [...item.path, attachment.index], emlNameForAttachment(attachment));
  };

  const exportCurrentEml = async () => {
    const item = currentItem();
    if (item === null) return;
    const subject = item.view !== null ? item.view.subject : "";
    await saveEml(item, item.path, `${sanitizeFileName(subject)}.eml`);
  };

  const openExternalLink = async (url) => {
    try {
      await api.openExternalLink(url);
    } catch (failure) {
      errorToast(failure);
    }
  };

  const openExport = (scope, format = "eml") => {
    const state = getState();
    const chosenScope = scope ?? defaultExportScope(state);
    const event =
      format === "attachments"
        ? { type: "extract_all_clicked", scope: chosenScope }
        : { type: "bulk_export_clicked", scope: chosenScope, format };
    api.track(event).catch(() => {});
    const folder = findFolder(state.folders, state.selectedFolderId);
    dispatch({
      type: "exportOpened",
      scope: chosenScope,
      format,
      folderItemCount: folder !== null ? folder.itemCount : 0,
    });
  };

  const chooseExportFolder = async () => {
    try {
      const path = await api.pickExportFolder();
      if (path !== null && path !== undefined) dispatch({ type: "exportDestinationSet", path });
    } catch (failure) {
      errorToast(failure);
    }
  };

  const startExport = async () => {
    const state = getState();
    if (state.export.destination === null) return;
    const scope = exportScopeArgument(state);
    dispatch({ type: "exportStarting" });
    const ticket = jobs.startSent();
    let job;
    try {
      job = await api.startExport(state.export.format, scope, state.export.destination);
    } catch (failure) {
      const current = jobs.startFailed(ticket);
      if (current) dispatch({ type: "exportStartFailed", error: normalizeError(failure) });
      return;
    }
    if (jobs.startAnswered(ticket, job)) dispatch({ type: "exportJobUpdated", job });
  };

  const cancelExport = async () => {
    try {
      await api.cancelExportJob();
    } catch (failure) {
      errorToast(failure);
    }
  };

  const openOutputFolder = async () => {
    const { job } = getState().export;
    if (job === null) return;
    const nonEmpty = (text) => (text !== "" ? text : null);
    const path = nonEmpty(job.summary !== null ? job.summary.outputDir : "") ?? nonEmpty(job.destination);
    if (path === null) return;
    try {
      await api.openOutputFolder(path);
    } catch (failure) {
      errorToast(failure);
    }
  };

  // The subscriptions and the one request that last as long as the page: returns their stop.
  const startStandingEffects = () => {
    let alive = true;
    const stopIndex = api.onIndexProgress((status) => dispatch({ type: "indexProgress", status }));
    const stopExport = api.onExportProgress(applyJob);
    api.appInfo().then(
      (info) => {
        if (alive) dispatch({ type: "appInfoLoaded", info });
      },
      () => {},
    );
    return () => {
      alive = false;
      stopIndex();
      stopExport();
    };
  };

  // Loads the view of the message at `path` inside item `id`; an answer for a view no longer
  // wanted is dropped by its key.
  const loadItemView = (id, path) => {
    const key = viewKey(id, path);
    dispatch({ type: "viewLoading", key });
    api.getMessage(id, path).then(
      (view) => dispatch({ type: "viewLoaded", key, view }),
      (failure) => dispatch({ type: "viewFailed", key, error: normalizeError(failure) }),
    );
  };

  // Follows the window's file drops until the returned stop: `onDragChange(true)` while a file is
  // dragged over the window, `false` when it leaves or drops; a drop opens the path it names.
  const watchFileDrops = (onDragChange) =>
    api.onFileDrop((event) => {
      if (event.type === "over") onDragChange(true);
      else if (event.type === "leave") onDragChange(false);
      else if (event.type === "drop") {
        onDragChange(false);
        const path = droppedPathToOpen(event.paths);
        if (path !== null) openPath(path);
      }
    });

  const actions = Object.freeze({
    openPath,
    pickAndOpen,
    close,
    selectFolder,
    ensureRange,
    selectMessage: (id) => dispatch({ type: "messageSelected", id }),
    openEmbedded,
    embeddedBack,
    runSearch,
    clearSearch: () => dispatch({ type: "searchCleared" }),
    saveAttachment,
    saveEmbeddedAsEml,
    exportCurrentEml,
    openExternalLink,
    toggleSelect: (id) => dispatch({ type: "selectionToggled", id }),
    clearSelection: () => dispatch({ type: "selectionCleared" }),
    openExport,
    closeExport: () => dispatch({ type: "exportClosed" }),
    setExportFormat: (format) => dispatch({ type: "exportFormatSet", format }),
    setExportScope: (scope) => dispatch({ type: "exportScopeSet", scope }),
    setIncludeSubfolders: (value) => dispatch({ type: "exportSubfoldersSet", value }),
    chooseExportFolder,
    startExport,
    cancelExport,
    openOutputFolder,
    toast,
    dismissToast: (id) => dispatch({ type: "toastDismissed", id }),
    setInfoOpen: (open) => dispatch({ type: "infoToggled", open }),
    dismissError: () => dispatch({ type: "errorDismissed" }),
    watchFileDrops,
    // The links followed and the keys pressed inside a message body that the window hands back.
    subscribeBodyLinks: (handler) => api.onBodyLink(handler),
    subscribeUnhandledKeys: (handler) => api.onUnhandledKey(handler),
  });

  // For ArchiveProvider, which runs them as the page's lifetime and selection say; never given to
  // the views.
  const stateCommitted = (next) => {
    committed = next;
  };
  const effects = Object.freeze({ stateCommitted, startStandingEffects, loadItemView });
  return { actions, effects };
}
