// The answers and event payloads of the shell as they enter the page: refused when unusable,
// mended where a view would otherwise meet a wrong kind, and passed on untouched when well formed.
import { act, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { withCheckedReplies } from "../../src/api/replies.js";
import { createPageApi } from "../../src/api/shellApi.js";
import { ReadingPane } from "../../src/views/ReadingPane.jsx";
import { createFakeApi, mountStore, settle } from "./fakeApi.jsx";
import { createFakeIpc } from "./fakeIpc.js";
import { opened, sampleArchive } from "./fixtures.js";

const answering = (reply) => createPageApi(createFakeIpc(() => Promise.resolve(reply)).ipc);

const view = (extra = {}) => ({
  id: "1.5",
  embeddedPath: [],
  kind: "email",
  kindLabel: "Email",
  subject: "Hello",
  from: { name: "Anna", address: "anna@example.com" },
  onBehalfOf: null,
  to: [],
  cc: [],
  bcc: [],
  bodies: [
    { kind: "plain", label: "Plain text", content: "Hi", formattingPreserved: true, blockedRemoteImages: 0, notes: [] },
  ],
  defaultBody: 0,
  attachments: [],
  details: null,
  warnings: [],
  ...extra,
});

describe("answers the page cannot use are refused, naming the command and the fault", () => {
  test.each([
    ["openArchive", null, "open_archive", "the answer is not a record"],
    ["openArchive", { archive: "a.pst", folders: [] }, "open_archive", "the archive is not a record"],
    ["listMessages", { folderId: "1.2", offset: 0, total: 1, rows: "r" }, "list_messages", "rows is not a list"],
    ["listMessages", { folderId: "1.2", offset: 0, total: 2, rows: [{}, null] }, "list_messages", "a row is not"],
    ["listMessages", { folderId: "1.2", offset: -1, total: 0, rows: [] }, "list_messages", "offset is not"],
    ["listMessages", { folderId: "1.2", offset: 0, rows: [] }, "list_messages", "total is not a count"],
    ["getMessage", { subject: "no id" }, "get_message", "the item has no id"],
    ["getMessage", [view()], "get_message", "the answer is not a record"],
    ["search", { query: "x", rows: 5, total: 1 }, "search", "rows is not a list"],
    ["startExport", "started", "start_export", "the export job is not a record"],
    ["indexStatus", 7, "index_status", "the index status is not a record"],
    ["saveAttachment", undefined, "save_attachment", "the answer is not a record"],
    ["appInfo", "1.0", "app_info", "the answer is not a record"],
  ])("%s answering %j", async (key, reply, command, problem) => {
    const api = answering(reply);
    const failure = await api[key]().then(
      () => null,
      (error) => error,
    );
    expect(failure).toMatchObject({ code: "INTERNAL", title: "Something went wrong", sourceUnchanged: true });
    expect(failure.message).toContain(command);
    expect(failure.message).toContain(problem);
  });
});

describe("answers are mended where a field has the wrong kind", () => {
  test("an item view: lists, texts and nullable values of their kind, entries that are no records left out", async () => {
    const reply = view({
      embeddedPath: [1, "2", -1, 3],
      subject: null,
      from: "Anna",
      to: null,
      cc: [null, { name: 3, address: "b@example.com" }],
      bodies: [null, { kind: "html", label: "HTML", content: 7, notes: ["kept", 2], blockedRemoteImages: "3" }],
      attachments: [{ kind: "file", name: 5, suggestedFileName: null, note: "", sizeBytes: "9" }, "junk"],
      details: { type: "task", percentComplete: "50", memberNames: "x" },
      warnings: ["one", { two: 2 }],
    });
    const mended = await answering(reply).getMessage("1.5", []);
    expect(mended).not.toBe(reply);
    expect(mended).toMatchObject({
      embeddedPath: [1, 3],
      subject: "",
      from: null,
      to: [],
      cc: [{ name: null, address: "b@example.com" }],
      bodies: [{ kind: "html", label: "HTML", content: "", notes: ["kept"], blockedRemoteImages: 0 }],
      attachments: [{ kind: "file", name: null, suggestedFileName: "", note: "", sizeBytes: null, contentType: null }],
      details: { type: "task", percentComplete: null, memberNames: [] },
      warnings: ["one"],
    });
    // The answer itself is never changed.
    expect(reply.subject).toBeNull();
    expect(reply.bodies[0]).toBeNull();
  });

  test("an export job's snapshot and a search result", async () => {
    const job = { id: 2, state: "completed", scopeLabel: 4, destination: null, error: "x", summary: { failures: [1] } };
    expect(await answering(job).startExport("eml", { type: "archive" }, "C:\\out")).toMatchObject({
      scopeLabel: "",
      destination: "",
      error: null,
      summary: { failures: [], warnings: [], outputDir: "", reportPath: "" },
    });
    const result = { query: "x", rows: [{ id: "1.5", folderPath: "Inbox" }], total: "2", index: "busy" };
    expect(await answering(result).search("x", 0, 10)).toMatchObject({
      rows: [{ id: "1.5", subject: "", from: "", folderPath: [] }],
      total: 0,
      index: null,
    });
  });

  test("a dialog's path that is not a text is no choice", async () => {
    expect(await answering(42).pickArchiveFile()).toBeNull();
    expect(await answering({ path: "C:\\a.pst" }).pickExportFolder()).toBeNull();
    expect(await answering("C:\\out").pickExportFolder()).toBe("C:\\out");
    expect(await answering(undefined).exportJobStatus()).toBeNull();
  });

  test("a folder tree thousands of levels deep is mended without recursion", async () => {
    let node = { id: "leaf", name: "Leaf", path: ["Leaf"], kind: "mail", itemCount: "3", children: [null, 5] };
    for (let i = 0; i < 50_000; i += 1) {
      node = { id: `n${i}`, name: `N${i}`, path: [`N${i}`], kind: "mail", itemCount: 1, children: [node] };
    }
    const opened = await answering({ archive: sampleArchive, folders: [node, "junk"], initialFolderId: 7 }).openArchive(
      "C:\\a.pst",
    );
    expect(opened.initialFolderId).toBeNull();
    expect(opened.folders).toHaveLength(1);
    let leaf = opened.folders[0];
    while (leaf.children.length > 0) leaf = leaf.children[0];
    expect(leaf).toEqual({ id: "leaf", name: "Leaf", path: ["Leaf"], kind: "mail", itemCount: 0, children: [] });
    // The path down to the mended leaf is copied; the answer keeps its own leaf.
    expect(opened.folders[0] === node).toBe(false);
  });

  test("a folder without a path is shown by its name", async () => {
    const folders = [{ id: "1.1", name: "Inbox", kind: "mail", itemCount: 2, children: [] }];
    const opened = await answering({ archive: sampleArchive, folders, initialFolderId: "1.1" }).openArchive("a");
    expect(opened.folders[0].path).toEqual(["Inbox"]);
  });
});

describe("well-formed answers pass untouched", () => {
  test.each([
    ["getMessage", view()],
    [
      "listMessages",
      {
        folderId: "1.2",
        offset: 0,
        total: 1,
        rows: [{ id: "1.5", subject: "s", from: "f", kind: "email", date: null }],
      },
    ],
    ["openArchive", { archive: sampleArchive, folders: [], initialFolderId: null }],
    ["indexStatus", { state: "indexing", indexed: 1, total: 2, attachments: 0, elapsedMs: 5, error: null }],
    ["appInfo", { version: "1.0.0", platform: "linux", ostEnabled: false }],
  ])("%s", async (key, reply) => {
    expect(await answering(reply)[key]()).toBe(reply);
  });
});

describe("event payloads", () => {
  test("a payload that is not a record is dropped; the others reach the handler mended", async () => {
    const fake = createFakeIpc();
    const statuses = [];
    const jobs = [];
    const api = createPageApi(fake.ipc);
    api.onIndexProgress((status) => statuses.push(status));
    api.onExportProgress((job) => jobs.push(job));
    await fake.readyAll();
    fake.emit("index-progress", "indexing");
    fake.emit("index-progress", { state: "failed", error: 3 });
    fake.emit("export-progress", null);
    fake.emit("export-progress", [1]);
    expect(statuses).toEqual([{ state: "failed", error: null }]);
    expect(jobs).toEqual([]);
  });

  test("the keys without an answer to check are handed on as they are", () => {
    const own = { cancelExportJob: () => Promise.resolve(), onFileDrop: () => () => {} };
    const checked = withCheckedReplies(own);
    expect(checked.cancelExportJob).toBe(own.cancelExportJob);
    expect(checked.onFileDrop).toBe(own.onFileDrop);
    expect(Object.isFrozen(checked)).toBe(true);
  });
});

describe("a refused answer takes the failure route of its command", () => {
  test("an item view that is no record shows the reading pane's error, not a pane loading for ever", async () => {
    const fake = createFakeApi({ getMessage: vi.fn(() => Promise.resolve(null)) });
    const initial = { phase: "open", archive: sampleArchive, folders: [], selectedId: "1.5", embeddedPath: [] };
    const { state } = mountStore(fake.api, { initial, children: <ReadingPane /> });
    await settle();
    expect(state().view.status).toBe("error");
    expect(screen.getByRole("alert").textContent).toContain("Something went wrong");
    expect(screen.getByRole("alert").textContent).toContain("get_message");
  });

  test("a page whose rows are no list is an error toast and stores nothing", async () => {
    const fake = createFakeApi({
      openArchive: vi.fn(() => Promise.resolve(opened)),
      listMessages: vi.fn(() => Promise.resolve({ folderId: "1.10", offset: 0, total: 3, rows: "three" })),
    });
    const { state, actions } = mountStore(fake.api);
    await act(() => actions().openPath("C:\\Mail\\Archive.pst"));
    act(() => actions().ensureRange("1.10", 0, 200));
    await settle();
    expect(state().pages).toEqual({});
    expect(state().toasts).toMatchObject([{ tone: "error", title: "Something went wrong" }]);
  });
});
