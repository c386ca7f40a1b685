// An in-memory stand-in for the shell with every key of PageApi, so the page can be run and looked
// at in a plain browser. It writes nothing anywhere; indexing and exports advance on timers.
import { progressEvents } from "./events.js";
import { kindLabels } from "../format/kinds.js";
import { buildFolders, parseSampleItemId, sampleRow } from "./sampleData.js";
import { withCheckedReplies } from "./replies.js";

const kSampleArchivePath = "C:\\Users\\Sample\\Documents\\Outlook Files\\Sample archive.pst";
const kSampleExportFolder = "C:\\Users\\Sample\\Documents\\Exports";
const kSampleSaveFolder = "C:\\Users\\Sample\\Documents\\";
const kSampleArchiveBytes = 734_003_200;
const kIndexTickMs = 250;
const kExportTickMs = 200;
const kMaxPageRows = 500;
const kMaxEmbeddedDepth = 8;

function apiError(code, title, message, hint) {
  return { code, title, message, hint, sourceUnchanged: true };
}

const noArchiveOpen = () =>
  apiError(
    "NO_ARCHIVE_OPEN",
    "No archive is open",
    "Open a mail archive first.",
    "Choose Open archive, or drop a PST file onto the window.",
  );

const itemNotFound = () =>
  apiError(
    "ITEM_NOT_FOUND",
    "Item not found",
    "This item is not in the open archive. It may belong to an archive that has since been closed.",
    "Select the item again from the list.",
  );

function fileNameOf(path) {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut < 0 ? path : path.slice(cut + 1);
}

function clampCount(value, fallback) {
  return Number.isSafeInteger(value) && value >= 0 ? value : fallback;
}

function idleStatus() {
  return { state: "idle", indexed: 0, total: 0, attachments: 0, elapsedMs: 0, error: null };
}

function createListeners() {
  const handlers = new Set();
  return {
    add(handler) {
      handlers.add(handler);
      return () => {
        handlers.delete(handler);
      };
    },
    emit(payload) {
      for (const handler of [...handlers]) handler(payload);
    },
  };
}

function later(value) {
  return new Promise((resolve) => setTimeout(() => resolve(value), 0));
}

function failLater(error) {
  return new Promise((resolve, reject) => setTimeout(() => reject(error), 0));
}

// Browser drag events as the shell's drop events; a drop the page handled itself is left alone.
function windowFileDrops(win, handler) {
  if (!win || typeof win.addEventListener !== "function") return () => {};
  const isFileDrag = (event) => event.dataTransfer && Array.from(event.dataTransfer.types || []).includes("Files");
  const onOver = (event) => {
    if (!isFileDrag(event)) return;
    event.preventDefault();
    handler({ type: "over" });
  };
  const onLeave = (event) => {
    if (event.relatedTarget === null) handler({ type: "leave" });
  };
  const onDrop = (event) => {
    if (event.defaultPrevented) {
      handler({ type: "leave" });
      return;
    }
    event.preventDefault();
    const names = Array.from(event.dataTransfer ? event.dataTransfer.files : []).map((f) => f.name);
    handler({ type: "drop", paths: names });
  };
  const types = [
    ["dragenter", onOver],
    ["dragover", onOver],
    ["dragleave", onLeave],
    ["drop", onDrop],
  ];
  for (const [type, listener] of types) win.addEventListener(type, listener);
  return () => {
    for (const [type, listener] of types) win.removeEventListener(type, listener);
  };
}

export function createSampleBackend({ win = globalThis.window } = {}) {
  // The same two event names as the shell's, so both backends report progress alike.
  const listeners = {
    [progressEvents.indexProgress]: createListeners(),
    [progressEvents.exportProgress]: createListeners(),
  };
  const indexListeners = listeners[progressEvents.indexProgress];
  const exportListeners = listeners[progressEvents.exportProgress];
  let generation = 0;
  let archive = null; // { summary, roots, flat, index, indexTimer }
  let job = null;
  let jobTimer = null;
  let jobCounter = 0;

  const requireArchive = () => {
    if (archive === null) throw noArchiveOpen();
    return archive;
  };

  const stopIndexing = () => {
    if (archive !== null && archive.indexTimer !== null) {
      clearInterval(archive.indexTimer);
      archive.indexTimer = null;
      if (archive.index.state === "indexing") {
        archive.index = { ...archive.index, state: "cancelled" };
        indexListeners.emit({ ...archive.index });
      }
    }
  };

  const emitJob = () => exportListeners.emit(structuredClone(job));

  const finishJob = (state) => {
    clearInterval(jobTimer);
    jobTimer = null;
    const exported = job.done;
    job = {
      ...job,
      state,
      summary: {
        status: state === "cancelled" ? "Cancelled" : "CompleteWithConversions",
        lossless: false,
        exportedItems: exported,
        failedItems: 0,
        skippedItems: Math.min(2, exported),
        attachments: { exact: job.attachments, converted: 3, preservedRaw: 0, unsupported: 1, failed: 0 },
        warningsTotal: 4,
        failuresTotal: 0,
        warnings: [
          { code: "NON_MAIL_ITEM", count: 3, example: "A calendar item was written as a text message." },
          { code: "ATTACHMENT_UNSUPPORTED", count: 1, example: "An embedded object could not be written." },
        ],
        failures: [],
        outputDir: job.destination,
        reportPath: `${job.destination}\\export-report.json`,
        manifestPath: `${job.destination}\\manifest.csv`,
      },
    };
    emitJob();
  };

  const cancelJob = () => {
    if (job !== null && (job.state === "preparing" || job.state === "running")) finishJob("cancelled");
  };

  const closeNow = () => {
    cancelJob();
    stopIndexing();
    archive = null;
  };

  const folderAt = (folderId) => {
    const open = requireArchive();
    const found = open.flat.find((entry) => entry.node.id === folderId);
    if (!found) throw itemNotFound();
    return found;
  };

  const rowsOf = (open, entry) => {
    const rows = [];
    for (let i = 0; i < entry.node.itemCount; i += 1) rows.push(sampleRow(generation, entry.node, entry.number, i));
    return rows;
  };

  const view = (id, embeddedPath) => {
    const open = requireArchive();
    const parsed = parseSampleItemId(id);
    if (parsed === null || parsed.generation !== generation) throw itemNotFound();
    const entry = open.flat.find((e) => e.number === parsed.folderNumber);
    if (!entry || parsed.index >= entry.node.itemCount) throw itemNotFound();
    if (!Array.isArray(embeddedPath) || embeddedPath.length > kMaxEmbeddedDepth) throw itemNotFound();
    const row = sampleRow(generation, entry.node, entry.number, parsed.index);
    const depth = embeddedPath.length;
    const subject = depth === 0 ? row.subject : `Fwd: ${row.subject} (attached, level ${depth})`;
    // The first draft is a body taller than the frame may grow, so the cap can be seen at work.
    const tallBody = depth === 0 && entry.node.name === "Drafts" && parsed.index === 0;
    const attachments = [];
    if (row.hasAttachments || depth > 0) {
      attachments.push({
        index: 0,
        kind: "file",
        name: "summary.pdf",
        suggestedFileName: "summary.pdf",
        sizeBytes: 48_213,
        contentType: "application/pdf",
        contentId: null,
        inline: false,
        canSave: true,
        canOpen: false,
        note: null,
      });
      if (depth < 2) {
        attachments.push({
          index: 1,
          kind: "embedded-message",
          name: "Original message",
          suggestedFileName: "Original message.eml",
          sizeBytes: null,
          contentType: "message/rfc822",
          contentId: null,
          inline: false,
          canSave: true,
          canOpen: true,
          note: null,
        });
      }
    }
    return {
      id,
      embeddedPath: [...embeddedPath],
      kind: row.kind,
      kindLabel: kindLabels[row.kind] ?? kindLabels.other,
      messageClass: "IPM.Note",
      folderPath: [...entry.node.path],
      subject,
      from: { name: row.from, address: `${row.from.toLowerCase().replace(/[^a-z]+/g, ".")}@example.com` },
      onBehalfOf: null,
      to: [{ name: "Sample User", address: "sample.user@example.com" }],
      cc: [],
      bcc: [],
      sentAt: row.date,
      receivedAt: row.date,
      bodies: [
        {
          kind: "html",
          label: "HTML",
          content: tallBody
            ? '<div style="height:250000px">A very long draft.</div>'
            : `<p>Hello,</p><p>This is the sample text of <b>${subject || "an item"}</b>.</p><p><a href="https://example.com/">A link</a></p>`,
          formattingPreserved: true,
          blockedRemoteImages: row.hasAttachments ? 2 : 0,
          notes: [],
        },
        {
          kind: "plain",
          label: "Plain text",
          content: `Hello,\n\nThis is the sample text of ${subject || "an item"}.\n`,
          formattingPreserved: true,
          blockedRemoteImages: 0,
          notes: [],
        },
      ],
      defaultBody: 0,
      attachments,
      details: null,
      warnings: [],
    };
  };

  const startIndexing = (open) => {
    const started = Date.now();
    const total = open.summary.itemCount;
    open.index = { state: "indexing", indexed: 0, total, attachments: 0, elapsedMs: 0, error: null };
    open.indexTimer = setInterval(() => {
      const indexed = Math.min(total, open.index.indexed + Math.max(1, Math.ceil(total / 40)));
      const complete = indexed >= total;
      open.index = {
        state: complete ? "complete" : "indexing",
        indexed,
        total,
        attachments: Math.floor(indexed / 5),
        elapsedMs: Date.now() - started,
        error: null,
      };
      if (complete) {
        clearInterval(open.indexTimer);
        open.indexTimer = null;
      }
      indexListeners.emit({ ...open.index });
    }, kIndexTickMs);
  };

  const parseQuery = (query) => {
    if ((query.match(/"/g) || []).length % 2 === 1) {
      throw apiError(
        "INVALID_QUERY",
        "Search not understood",
        "A quotation mark is not closed.",
        "Try words, or filters like from:anna, subject:report, after:2022-01-01, has:attachment.",
      );
    }
    const words = query
      .split(/\s+/)
      .filter((word) => word !== "")
      .slice(0, 32);
    return { text: words, from: [], to: [], subject: [], folder: [], after: null, before: null, hasAttachment: null };
  };

  const attempt = (work) => {
    try {
      return later(work());
    } catch (error) {
      return failLater(error);
    }
  };

  // Checked like the shell's answers, so that the page meets the same shapes from both.
  return withCheckedReplies({
    appInfo: () => later({ version: "1.0.0 (sample)", platform: "windows", ostEnabled: false }),
    openArchive: (path) =>
      attempt(() => {
        closeNow();
        const text = typeof path === "string" ? path : "";
        const name = fileNameOf(text) || text;
        if (!text.toLowerCase().endsWith(".pst")) {
          throw apiError(
            "NOT_A_PST",
            "Not an Outlook data file",
            `“${name}” is not a PST file. This app opens Outlook data files (.pst).`,
            "Make sure you picked the .pst file exported from Outlook.",
          );
        }
        generation += 1;
        const { roots, flat } = buildFolders(generation);
        const itemCount = flat.reduce((sum, entry) => sum + entry.node.itemCount, 0);
        const summary = {
          path: text,
          fileName: name,
          sizeBytes: kSampleArchiveBytes,
          formatLabel: "Outlook data file (Unicode PST)",
          supportLevel: "supported",
          folderCount: flat.length,
          itemCount,
          hiddenItemCount: 23,
          warnings: [],
          openedInMs: 412,
        };
        archive = { summary, roots, flat, index: idleStatus(), indexTimer: null };
        startIndexing(archive);
        return structuredClone({ archive: summary, folders: roots, initialFolderId: flat[0].node.id });
      }),
    closeArchive: () =>
      attempt(() => {
        closeNow();
        return undefined;
      }),
    listMessages: (folderId, offset, limit) =>
      attempt(() => {
        const entry = folderAt(folderId);
        const total = entry.node.itemCount;
        const start = Math.min(clampCount(offset, 0), total);
        const length = Math.min(Math.max(1, clampCount(limit, 1)), kMaxPageRows, total - start);
        const rows = [];
        for (let i = 0; i < length; i += 1) rows.push(sampleRow(generation, entry.node, entry.number, start + i));
        return { folderId, total, offset: start, rows };
      }),
    getMessage: (id, embeddedPath) => attempt(() => view(id, embeddedPath)),
    saveAttachment: (id, embeddedPath, index, destination) =>
      attempt(() => {
        const item = view(id, embeddedPath);
        const attachment = item.attachments.find((a) => a.index === index);
        if (!attachment) throw itemNotFound();
        return { path: destination, bytes: attachment.sizeBytes ?? 12_288, sha256: "0".repeat(64) };
      }),
    exportMessageEml: (id, embeddedPath, destination) =>
      attempt(() => {
        view(id, embeddedPath);
        return {
          path: destination,
          bytes: 18_432,
          status: "Complete",
          attachments: { exact: 1, converted: 0, preservedRaw: 0, unsupported: 0, failed: 0 },
          notes: [],
        };
      }),
    search: (query, offset, limit) =>
      attempt(() => {
        const parsed = parseQuery(typeof query === "string" ? query : "");
        const open = requireArchive();
        const words = parsed.text.map((word) => word.toLowerCase());
        const hits = [];
        if (words.length > 0) {
          for (const entry of open.flat) {
            for (const row of rowsOf(open, entry)) {
              const haystack = `${row.subject} ${row.from}`.toLowerCase();
              if (words.every((word) => haystack.includes(word))) {
                hits.push({ ...row, sizeBytes: null, folderPath: [...entry.node.path] });
              }
            }
          }
        }
        hits.sort((a, b) => (b.date ?? "").localeCompare(a.date ?? ""));
        const start = Math.min(clampCount(offset, 0), hits.length);
        const length = Math.min(Math.max(1, clampCount(limit, 1)), kMaxPageRows);
        return {
          query,
          parsed,
          rows: hits.slice(start, start + length),
          total: hits.length,
          tookMs: 3,
          index: { ...open.index },
        };
      }),
    indexStatus: () => later(archive === null ? idleStatus() : { ...archive.index }),
    openExternalLink: () => later(undefined),
    onIndexProgress: (handler) => indexListeners.add(handler),
    onExportProgress: (handler) => exportListeners.add(handler),
    pickExportFolder: () => later(kSampleExportFolder),
    startExport: (format, scope, destination) =>
      attempt(() => {
        const open = requireArchive();
        if (job !== null && (job.state === "preparing" || job.state === "running")) {
          throw apiError(
            "DESTINATION_INVALID",
            "An export is already running",
            "Wait for the current export to finish, or cancel it first.",
            "You can keep browsing while it runs.",
          );
        }
        const ids = scope && scope.type === "selection" && Array.isArray(scope.ids) ? scope.ids : null;
        const folder = scope && scope.type === "folder" ? folderAt(scope.folderId).node : null;
        const label =
          ids !== null
            ? ids.length === 1
              ? "1 selected email"
              : `${ids.length} selected emails`
            : folder !== null
              ? `folder ${folder.name}${scope.includeSubfolders ? " and its subfolders" : ""}`
              : "the whole archive";
        const total = ids !== null ? ids.length : folder !== null ? folder.itemCount : open.summary.itemCount;
        jobCounter += 1;
        const started = Date.now();
        job = {
          id: jobCounter,
          format,
          scopeLabel: label,
          state: "preparing",
          done: 0,
          total: ids !== null ? ids.length : 0,
          attachments: 0,
          destination,
          elapsedMs: 0,
          error: null,
          summary: null,
        };
        const first = structuredClone(job);
        setTimeout(() => {
          if (job === null || job.id !== first.id || job.state !== "preparing") return;
          job = { ...job, state: "running", total };
          emitJob();
          jobTimer = setInterval(() => {
            const done = Math.min(total, job.done + Math.max(1, Math.ceil(total / 25)));
            job = { ...job, done, attachments: Math.floor(done / 4), elapsedMs: Date.now() - started };
            if (done >= total) finishJob("completed");
            else emitJob();
          }, kExportTickMs);
        }, kExportTickMs);
        return first;
      }),
    exportJobStatus: () => later(job === null ? null : structuredClone(job)),
    cancelExportJob: () =>
      attempt(() => {
        if (job === null || (job.state !== "preparing" && job.state !== "running")) {
          throw apiError(
            "ITEM_NOT_FOUND",
            "No export is running",
            "There is no export to cancel.",
            "Start an export first.",
          );
        }
        setTimeout(cancelJob, 0);
        return undefined;
      }),
    openOutputFolder: () => later(undefined),
    track: () => later(undefined),
    pickArchiveFile: () => later(kSampleArchivePath),
    pickSavePath: (defaultPath) =>
      later(`${kSampleSaveFolder}${typeof defaultPath === "string" ? defaultPath : "file"}`),
    onFileDrop: (handler) => windowFileDrops(win, handler),
    // In a plain browser the body frame's own listeners see its links and keys: nothing to hand on.
    onBodyLink: () => () => {},
    onUnhandledKey: () => () => {},
  });
}
