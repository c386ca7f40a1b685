// The shape of every answer and event payload the page reads, checked once where it enters the
// page (both backends wrap their PageApi in `withCheckedReplies`), so that the store and the views
// may rely on it: the lists they read are lists, the texts texts, the nullable values null or of
// their kind. An answer that is not a record, or that lacks what the page cannot do without (an
// item view's id, a page's offset), is refused with an INTERNAL error that names the command and
// the fault; an event payload of that kind is dropped. A well-formed answer comes back as the very
// same object; one that needed mending comes back as a mended copy, never changed in place.
import { kFallbackHint, kFallbackTitle } from "./errors.js";

class ShapeFault extends Error {}

function fault(problem) {
  throw new ShapeFault(problem);
}

function malformedReply(command, problem) {
  return {
    code: "INTERNAL",
    title: kFallbackTitle,
    message: `The app's answer to ${command} could not be read: ${problem}.`,
    hint: kFallbackHint,
    sourceUnchanged: true,
  };
}

const isRecord = (value) => value !== null && typeof value === "object" && !Array.isArray(value);

function record(value, what) {
  return isRecord(value) ? value : fault(`${what} is not a record`);
}

const text = (value) => (typeof value === "string" ? value : "");
const textOrNull = (value) => (typeof value === "string" ? value : null);
const numberOr = (fallback) => (value) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);
const count = numberOr(0);
const numberOrNull = numberOr(null);
const flagOrNull = (value) => (typeof value === "boolean" ? value : null);
const recordOrNull = (value) => (isRecord(value) ? value : null);
const list = (value) => (Array.isArray(value) ? value : []);

// The texts of a list; the list itself when it holds nothing else.
function texts(value) {
  const items = list(value);
  return items.every((item) => typeof item === "string") ? items : items.filter((item) => typeof item === "string");
}

// The attachment indices of a path; the list itself when it holds nothing else.
function indices(value) {
  const items = list(value);
  const isIndex = (item) => Number.isSafeInteger(item) && item >= 0;
  return items.every(isIndex) ? items : items.filter(isIndex);
}

// The records of a list, each mended by `mend`; the list itself when nothing changed.
function records(value, mend = (item) => item) {
  const items = list(value);
  let changed = false;
  const mended = [];
  for (const item of items) {
    if (!isRecord(item)) {
      changed = true;
      continue;
    }
    const next = mend(item);
    if (next !== item) changed = true;
    mended.push(next);
  }
  return changed ? mended : items;
}

// `value` with each field of `fields` put through its mending function; the same object when every
// field already had its form. `optional` names fields mended only when present.
function mended(value, fields, optional = []) {
  let changes = null;
  for (const [key, mend] of Object.entries(fields)) {
    const present = Object.hasOwn(value, key);
    if (!present && optional.includes(key)) continue;
    const next = mend(value[key]);
    if (present && Object.is(next, value[key])) continue;
    changes ??= {};
    changes[key] = next;
  }
  return changes === null ? value : { ...value, ...changes };
}

function nonNegativeInteger(value, what) {
  return Number.isSafeInteger(value) && value >= 0 ? value : fault(`${what} is not a count`);
}

// The folder tree, children before their parents and with an explicit stack, since it comes from
// the archive and may be deep. Entries that are not records are left out.
function folderTree(value) {
  const order = [];
  const seen = new Set();
  const stack = [...records(value)].reverse();
  while (stack.length > 0) {
    const folder = stack.pop();
    if (seen.has(folder)) continue;
    seen.add(folder);
    order.push(folder);
    const children = list(folder.children);
    for (let i = children.length - 1; i >= 0; i -= 1) if (isRecord(children[i])) stack.push(children[i]);
  }
  const done = new Map();
  for (let i = order.length - 1; i >= 0; i -= 1) {
    const folder = order[i];
    const name = text(folder.name);
    done.set(
      folder,
      mended(folder, {
        name: () => name,
        // A folder without its path is shown by its name alone.
        path: (path) => (Array.isArray(path) ? texts(path) : [name]),
        itemCount: count,
        children: (children) => records(children, (child) => done.get(child) ?? child),
      }),
    );
  }
  return records(value, (folder) => done.get(folder) ?? folder);
}

// The check of an answer that is a record with `fields` to mend.
const answerWith =
  (fields, what = "the answer") =>
  (reply) =>
    mended(record(reply, what), fields);

const archiveSummary = (value) =>
  mended(record(value, "the archive"), { fileName: text, path: text, formatLabel: text, warnings: texts });

const openedArchive = answerWith({ archive: archiveSummary, folders: folderTree, initialFolderId: textOrNull });

// A row of a folder list, or of search results when it names its folder.
const listRow = (row) =>
  mended(
    row,
    { subject: text, from: text, kind: text, date: textOrNull, hasAttachments: flagOrNull, folderPath: texts },
    ["folderPath", "hasAttachments"],
  );

// Rows keep their places, so a row that is not a record refuses the whole answer.
function listRows(value) {
  if (!Array.isArray(value)) fault("rows is not a list");
  if (!value.every(isRecord)) fault("a row is not a record");
  return records(value, listRow);
}

function messagePage(reply) {
  const page = record(reply, "the answer");
  nonNegativeInteger(page.offset, "offset");
  nonNegativeInteger(page.total, "total");
  return mended(page, { rows: listRows });
}

const body = (value) =>
  mended(value, {
    kind: text,
    label: text,
    content: text,
    notes: texts,
    blockedRemoteImages: count,
  });

const attachment = (value) =>
  mended(value, {
    kind: text,
    name: textOrNull,
    suggestedFileName: text,
    contentType: textOrNull,
    sizeBytes: numberOrNull,
    note: textOrNull,
  });

const address = (value) => mended(value, { name: textOrNull, address: textOrNull });
const addressOrNull = (value) => (isRecord(value) ? address(value) : null);
const addresses = (value) => records(value, address);

const phone = (value) => mended(value, { label: textOrNull, number: textOrNull });

const details = (value) =>
  isRecord(value)
    ? mended(
        value,
        {
          location: textOrNull,
          displayName: textOrNull,
          company: textOrNull,
          jobTitle: textOrNull,
          percentComplete: numberOrNull,
          memberNames: texts,
          emails: texts,
          phones: (phones) => records(phones, phone),
        },
        ["location", "displayName", "company", "jobTitle", "percentComplete", "memberNames", "emails", "phones"],
      )
    : null;

function itemView(reply) {
  const view = record(reply, "the answer");
  if (typeof view.id !== "string") fault("the item has no id");
  return mended(view, {
    embeddedPath: indices,
    subject: text,
    kindLabel: text,
    from: addressOrNull,
    onBehalfOf: addressOrNull,
    to: addresses,
    cc: addresses,
    bcc: addresses,
    bodies: (bodies) => records(bodies, body),
    attachments: (attachments) => records(attachments, attachment),
    details,
    warnings: texts,
  });
}

const savedFile = answerWith({ path: text });

const emlSave = answerWith({ path: text, status: text, notes: texts });

function indexStatus(reply) {
  return mended(record(reply, "the index status"), { state: text, error: textOrNull }, ["error"]);
}

const summary = (value) =>
  isRecord(value)
    ? mended(value, {
        outputDir: text,
        reportPath: text,
        failures: records,
        warnings: records,
      })
    : null;

const exportJob = answerWith(
  { state: text, scopeLabel: text, destination: text, error: recordOrNull, summary },
  "the export job",
);

const searchResult = answerWith({
  query: text,
  rows: listRows,
  total: count,
  index: (index) => (isRecord(index) ? indexStatus(index) : null),
});

const appInfo = answerWith({ version: textOrNull });

// A path from a dialog; anything but a text is no choice.
const chosenPath = (reply) => textOrNull(reply);

const exportJobOrNone = (reply) => (reply === null || reply === undefined ? null : exportJob(reply));

// PageApi key -> the command it calls and the check of its answer.
const kReplyChecks = Object.freeze({
  appInfo: ["app_info", appInfo],
  openArchive: ["open_archive", openedArchive],
  listMessages: ["list_messages", messagePage],
  getMessage: ["get_message", itemView],
  saveAttachment: ["save_attachment", savedFile],
  exportMessageEml: ["export_message_eml", emlSave],
  search: ["search", searchResult],
  indexStatus: ["index_status", indexStatus],
  pickExportFolder: ["pick_export_folder", chosenPath],
  pickArchiveFile: ["pick_archive_file", chosenPath],
  startExport: ["start_export", exportJob],
  exportJobStatus: ["export_job_status", exportJobOrNone],
});

// PageApi key of a subscription -> the check of its payloads.
const kEventChecks = Object.freeze({
  onIndexProgress: indexStatus,
  onExportProgress: exportJob,
});

// The answer of `command` as `check` mends it, or the INTERNAL error naming the fault.
function checkedReply(command, check, reply) {
  try {
    return check(reply);
  } catch (failure) {
    if (failure instanceof ShapeFault) throw malformedReply(command, failure.message);
    throw failure;
  }
}

function checkedPayload(check, payload) {
  try {
    return { ok: true, value: check(payload) };
  } catch (failure) {
    if (failure instanceof ShapeFault) return { ok: false };
    throw failure;
  }
}

// `api` with every answer and event payload checked; the other keys as they are.
export function withCheckedReplies(api) {
  const checked = { ...api };
  for (const [key, [command, check]] of Object.entries(kReplyChecks)) {
    const call = api[key];
    checked[key] = (...args) => call(...args).then((reply) => checkedReply(command, check, reply));
  }
  for (const [key, check] of Object.entries(kEventChecks)) {
    const subscribe = api[key];
    checked[key] = (handler) =>
      subscribe((payload) => {
        const result = checkedPayload(check, payload);
        if (result.ok) handler(result.value);
      });
  }
  return Object.freeze(checked);
}
