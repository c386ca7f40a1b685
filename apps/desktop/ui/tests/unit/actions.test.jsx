import { act } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { droppedPathToOpen } from "../../src/state/actions.js";
import { createFakeApi, deferred, mountStore, queuedAnswers, settle } from "./fakeApi.jsx";
import { apiError, indexStatus, job, opened } from "./fixtures.js";

async function openedStore(overrides = {}) {
  const fake = createFakeApi({ openArchive: vi.fn(() => Promise.resolve(opened)), ...overrides });
  const mounted = mountStore(fake.api);
  await act(() => mounted.actions().openPath("C:\\Mail\\Archive.pst"));
  await settle();
  return { ...fake, ...mounted };
}

describe("opening", () => {
  test("an open shows the archive, then the index status", async () => {
    const status = deferred();
    const { state, api } = await openedStore({ indexStatus: vi.fn(() => status.promise) });
    expect(state().phase).toBe("open");
    expect(state().selectedFolderId).toBe("1.10");
    expect(api.openArchive).toHaveBeenCalledWith("C:\\Mail\\Archive.pst");
    status.resolve(indexStatus("indexing", 5, 10));
    await settle();
    expect(state().index).toEqual(indexStatus("indexing", 5, 10));
  });

  test("a failed open shows the error screen; Back leads to the welcome screen", async () => {
    const fake = createFakeApi({ openArchive: vi.fn(() => Promise.reject("disk gone")) });
    const { state, actions } = mountStore(fake.api);
    await act(() => actions().openPath("C:\\x.pst"));
    expect(state().phase).toBe("error");
    expect(state().error).toMatchObject({ code: "INTERNAL", message: "disk gone" });
    act(() => actions().dismissError());
    expect(state().phase).toBe("welcome");
  });

  test("an open answer older than the latest open request is dropped, success or failure", async () => {
    const first = deferred();
    const second = deferred();
    const answers = [first, second];
    const fake = createFakeApi({ openArchive: vi.fn(() => answers.shift().promise) });
    const { state, actions } = mountStore(fake.api);
    act(() => {
      actions().openPath("C:\\old.pst");
    });
    act(() => {
      actions().openPath("C:\\new.pst");
    });
    second.resolve({ ...opened, archive: { ...opened.archive, fileName: "new.pst" } });
    await settle();
    first.resolve({ ...opened, archive: { ...opened.archive, fileName: "old.pst" } });
    await settle();
    expect(state().archive.fileName).toBe("new.pst");

    const third = deferred();
    const fourth = deferred();
    answers.push(third, fourth);
    act(() => {
      actions().openPath("C:\\a.pst");
    });
    act(() => {
      actions().openPath("C:\\b.pst");
    });
    third.reject(apiError("NOT_FOUND"));
    await settle();
    expect(state().phase).toBe("opening");
    expect(state().openingPath).toBe("C:\\b.pst");
    fourth.resolve(opened);
    await settle();
    expect(state().phase).toBe("open");
  });

  test("the index status of an open that was replaced is dropped", async () => {
    const status = deferred();
    const opens = [Promise.resolve(opened), new Promise(() => {})];
    const fake = createFakeApi({ openArchive: vi.fn(() => opens.shift()), indexStatus: vi.fn(() => status.promise) });
    const { state, actions } = mountStore(fake.api);
    await act(() => actions().openPath("C:\\a.pst"));
    act(() => {
      actions().openPath("C:\\b.pst");
    });
    status.resolve(indexStatus("complete", 3, 3));
    await settle();
    expect(state().index).toBeNull();
  });

  test("a new archive starts without the export dialog of the old one", async () => {
    const second = deferred();
    const opens = [Promise.resolve(opened), second.promise];
    const fake = createFakeApi({ openArchive: vi.fn(() => opens.shift()) });
    const { state, actions } = mountStore(fake.api);
    await act(() => actions().openPath("C:\\a.pst"));
    act(() => actions().toast({ tone: "info", title: "kept", detail: "" }));
    fake.emit("export", job(4, "running"));
    expect(state().export.open).toBe(true);
    act(() => {
      actions().openPath("C:\\b.pst");
    });
    // The old job is cancelled while the new archive opens, before and after its answer.
    fake.emit("export", job(4, "cancelled"));
    second.resolve(opened);
    await settle();
    fake.emit("export", job(4, "cancelled"));
    expect(state().export.open).toBe(false);
    expect(state().export.job).toBeNull();
    // Its dialog went with the old archive; how it ended is told once.
    expect(state().toasts.map((t) => t.title)).toEqual(["kept", "Export cancelled"]);
    fake.emit("export", job(5, "preparing"));
    expect(state().export.job.id).toBe(5);
  });

  test("pickAndOpen: a cancelled picker does nothing, a failed one raises a toast", async () => {
    const fake = createFakeApi({ pickArchiveFile: vi.fn(() => Promise.resolve(null)) });
    const { state, actions } = mountStore(fake.api);
    await act(() => actions().pickAndOpen());
    expect(fake.api.openArchive).not.toHaveBeenCalled();
    expect(state().toasts).toEqual([]);
    fake.api.pickArchiveFile.mockImplementation(() =>
      Promise.reject({ code: "INTERNAL", title: "Something went wrong", message: "no dialog", hint: "" }),
    );
    await act(() => actions().pickAndOpen());
    expect(state().toasts).toEqual([{ id: 1, tone: "error", title: "Something went wrong", detail: "no dialog" }]);
  });

  test("close ignores a failure and shows the welcome screen", async () => {
    const { state, actions, api } = await openedStore({ closeArchive: vi.fn(() => Promise.reject("x")) });
    await act(() => actions().close());
    expect(api.closeArchive).toHaveBeenCalled();
    expect(state().phase).toBe("welcome");
    expect(state().archive).toBeNull();
  });

  test("opening keeps three toasts and the version, and drops the export destination", async () => {
    const { state, actions } = await openedStore();
    act(() => {
      for (const n of [1, 2, 3]) actions().toast({ tone: "info", title: `t${n}`, detail: "" });
    });
    await act(() => actions().openPath("C:\\again.pst"));
    expect(state().toasts.map((t) => t.id)).toEqual([1, 2, 3]);
    expect(state().version).toBe("1.0.0");
    expect(state().export.destination).toBeNull();
  });
});

describe("drops", () => {
  test.each([
    [["notes.txt", "Archive.PST"], "Archive.PST"],
    [["a.txt", "b.doc"], "a.txt"],
    [[], null],
    [undefined, null],
  ])("%j opens %j", (paths, expected) => {
    expect(droppedPathToOpen(paths)).toBe(expected);
  });
});

describe("folders and pages", () => {
  test("selecting the selected folder changes nothing and a page under way still lands", async () => {
    const page = deferred();
    const { state, actions } = await openedStore({ listMessages: vi.fn(() => page.promise) });
    act(() => actions().ensureRange("1.10", 0, 200));
    const before = state();
    act(() => actions().selectFolder("1.10"));
    expect(state()).toBe(before);
    page.resolve({ folderId: "1.10", total: 450, offset: 0, rows: [{ id: "r0" }] });
    await settle();
    expect(state().pages["1.10"].loaded).toEqual([[0, 1]]);
  });

  test("one page is not asked for twice at once; a failed page raises one toast and is asked again", async () => {
    const { fn, pending } = queuedAnswers();
    const { state, actions, api } = await openedStore({ listMessages: fn });
    act(() => actions().ensureRange("1.10", 0, 200));
    act(() => actions().ensureRange("1.10", 0, 200));
    expect(api.listMessages).toHaveBeenCalledTimes(1);
    expect(api.listMessages).toHaveBeenCalledWith("1.10", 0, 200);
    pending[0].reject(apiError("ITEM_NOT_FOUND", { hint: "" }));
    await settle();
    expect(state().toasts).toHaveLength(1);
    expect(state().toasts[0].detail).toBe("“a.txt” is not a PST file.");
    act(() => actions().ensureRange("1.10", 0, 200));
    expect(api.listMessages).toHaveBeenCalledTimes(2);
  });

  test("a page answer or failure after another folder was selected is dropped", async () => {
    const { fn, pending } = queuedAnswers();
    const { state, actions } = await openedStore({ listMessages: fn });
    act(() => actions().ensureRange("1.10", 0, 400));
    act(() => actions().selectFolder("1.12"));
    pending[0].resolve({ folderId: "1.10", total: 450, offset: 0, rows: [{ id: "r" }] });
    pending[1].reject("late failure");
    await settle();
    expect(state().pages).toEqual({});
    expect(state().toasts).toEqual([]);
  });

  test("ensureRange asks nothing for a folder that is not selected, and after selectFolder in the same handler", async () => {
    const { actions, api } = await openedStore();
    act(() => actions().ensureRange("1.12", 0, 200));
    act(() => {
      actions().selectFolder("1.12");
      actions().ensureRange("1.12", 0, 200);
    });
    expect(api.listMessages).not.toHaveBeenCalled();
    act(() => actions().ensureRange("1.12", 0, 200));
    expect(api.listMessages).toHaveBeenCalledWith("1.12", 0, 200);
  });

  test("selecting the selected folder while searching ends the search and asks for the first page again", async () => {
    const { state, actions, api } = await openedStore({
      listMessages: vi.fn(() => Promise.resolve({ folderId: "1.10", total: 450, offset: 0, rows: [{ id: "r" }] })),
    });
    act(() => actions().ensureRange("1.10", 0, 200));
    await settle();
    act(() => actions().toggleSelect("1.500"));
    act(() => {
      actions().runSearch("x");
    });
    act(() => actions().selectFolder("1.10"));
    expect(state().search.active).toBe(false);
    expect(state().selection).toEqual([]);
    expect(state().pages).toEqual({});
    act(() => actions().ensureRange("1.10", 0, 200));
    expect(api.listMessages).toHaveBeenCalledTimes(2);
  });
});

describe("item views", () => {
  test("selecting an item twice loads it twice; an old answer is dropped; Back loads the container again", async () => {
    const { fn, pending: answers } = queuedAnswers();
    const { state, actions, api } = await openedStore({ getMessage: fn });
    act(() => actions().selectMessage("1.5"));
    act(() => actions().selectMessage("1.5"));
    expect(api.getMessage).toHaveBeenCalledTimes(2);
    act(() => actions().selectMessage("1.6"));
    answers[0].resolve({ id: "1.5" });
    await settle();
    expect(state().view.status).toBe("loading");
    answers[2].resolve({ id: "1.6", subject: "six" });
    await settle();
    expect(state().view).toMatchObject({ status: "ready", data: { id: "1.6" }, key: "1.6|" });
    act(() => actions().openEmbedded(2));
    expect(api.getMessage).toHaveBeenLastCalledWith("1.6", [2]);
    act(() => actions().embeddedBack());
    expect(api.getMessage).toHaveBeenLastCalledWith("1.6", []);
    answers[4].reject(apiError("ITEM_NOT_FOUND"));
    await settle();
    expect(state().view).toMatchObject({ status: "error", data: null, error: { code: "ITEM_NOT_FOUND" } });
  });
});

describe("search", () => {
  test("blanks only clear the search and send nothing; blanks around a word are trimmed", async () => {
    const answer = deferred();
    const { state, actions, api } = await openedStore({ search: vi.fn(() => answer.promise) });
    await act(() => actions().runSearch("   "));
    expect(api.search).not.toHaveBeenCalled();
    expect(state().search.active).toBe(false);
    act(() => {
      actions().runSearch("  invoice ");
    });
    expect(api.search).toHaveBeenCalledWith("invoice", 0, 1000);
    answer.resolve({ query: "invoice ", rows: [], total: 0, tookMs: 1, index: indexStatus("complete") });
    await settle();
    expect(state().search.status).toBe("loading");
  });

  test("an answer or failure for the same words in the archive before is dropped", async () => {
    const { fn: search, pending } = queuedAnswers();
    const fake = createFakeApi({ openArchive: vi.fn(() => Promise.resolve(opened)), search });
    const { state, actions } = mountStore(fake.api);
    const searchInNewArchive = async (path) => {
      act(() => {
        actions().runSearch("invoice");
      });
      await act(() => actions().openPath(path));
      act(() => {
        actions().runSearch("invoice");
      });
    };
    await act(() => actions().openPath("C:\\a.pst"));
    await searchInNewArchive("C:\\b.pst");
    pending[0].resolve({
      query: "invoice",
      rows: [{ id: "old" }],
      total: 1,
      tookMs: 1,
      index: indexStatus("complete"),
    });
    await settle();
    expect(state().search).toMatchObject({ query: "invoice", status: "loading", result: null });
    await searchInNewArchive("C:\\c.pst");
    pending[2].reject(apiError("NO_ARCHIVE_OPEN"));
    await settle();
    expect(state().search).toMatchObject({ status: "loading", error: null });
    pending[3].resolve({ query: "invoice", rows: [], total: 0, tookMs: 1, index: indexStatus("complete") });
    await settle();
    expect(state().search.status).toBe("ready");
  });

  test("a failure goes to the search view", async () => {
    const { state, actions } = await openedStore({
      search: vi.fn(() =>
        Promise.reject({ code: "INVALID_QUERY", title: "Search not understood", message: "m", hint: "h" }),
      ),
    });
    await act(() => actions().runSearch('a"'));
    expect(state().search).toMatchObject({ status: "error", error: { code: "INVALID_QUERY", sourceUnchanged: true } });
    expect(state().toasts).toEqual([]);
  });
});

describe("saving", () => {
  const view = { id: "1.5", subject: "Re: plan/2024", attachments: [] };
  const file = { index: 3, kind: "file", name: "plan.pdf", suggestedFileName: "plan.pdf", canSave: true };
  const message = {
    index: 1,
    kind: "embedded-message",
    name: "Fwd: notes",
    suggestedFileName: "Fwd_ notes.msg",
    canSave: true,
  };

  async function storeWithItem(overrides) {
    const mounted = await openedStore({ getMessage: vi.fn(() => Promise.resolve(view)), ...overrides });
    act(() => mounted.actions().selectMessage("1.5"));
    await settle();
    return mounted;
  }

  test("an attachment: no filter, the toast names the file and its size", async () => {
    const { state, actions, api } = await storeWithItem({
      pickSavePath: vi.fn(() => Promise.resolve("C:\\out\\plan.pdf")),
      saveAttachment: vi.fn(() => Promise.resolve({ path: "C:\\out\\plan.pdf", bytes: 1536, sha256: "0" })),
    });
    await act(() => actions().saveAttachment(file));
    expect(api.pickSavePath).toHaveBeenCalledWith("plan.pdf");
    expect(api.saveAttachment).toHaveBeenCalledWith("1.5", [], 3, "C:\\out\\plan.pdf");
    expect(state().toasts).toEqual([
      { id: 1, tone: "success", title: "Attachment saved", detail: "plan.pdf · 1.5 KB" },
    ]);
    await act(() => actions().saveAttachment({ ...file, canSave: false }));
    expect(api.pickSavePath).toHaveBeenCalledTimes(1);
  });

  test("a cancelled dialog is no failure; a failed dialog raises an error toast", async () => {
    const { state, actions, api } = await storeWithItem();
    await act(() => actions().saveAttachment(file));
    expect(api.saveAttachment).not.toHaveBeenCalled();
    expect(state().toasts).toEqual([]);
    api.pickSavePath.mockImplementation(() => Promise.reject(new Error("dialog broke")));
    await act(() => actions().exportCurrentEml());
    expect(state().toasts[0]).toMatchObject({
      tone: "error",
      title: "Something went wrong",
      detail: "dialog broke Try again. If it keeps happening, restart the app.",
    });
  });

  test.each([
    ["Complete", "success", "Saved as EML"],
    ["CompleteWithConversions", "success", "Saved as EML (some parts converted)"],
    ["CompleteWithWarnings", "warning", "Saved as EML with warnings"],
    ["Incomplete", "warning", "EML export is incomplete"],
    ["Cancelled", "warning", "EML export was cancelled"],
  ])("the item as EML, status %s", async (status, tone, title) => {
    const { state, actions, api } = await storeWithItem({
      pickSavePath: vi.fn(() => Promise.resolve("C:\\out\\x.eml")),
      exportMessageEml: vi.fn(() =>
        Promise.resolve({
          path: "C:\\out\\x.eml",
          bytes: 10240,
          status,
          attachments: {},
          notes: ["note one", "note two"],
        }),
      ),
    });
    await act(() => actions().exportCurrentEml());
    expect(api.pickSavePath).toHaveBeenCalledWith("Re_ plan_2024.eml", [
      { name: "Email message (EML)", extensions: ["eml"] },
    ]);
    expect(api.exportMessageEml).toHaveBeenCalledWith("1.5", [], "C:\\out\\x.eml");
    expect(state().toasts[0]).toMatchObject({ tone, title, detail: "x.eml · 10 KB\nnote one\nnote two" });
  });

  test("an attached message as EML: its path and its suggested name", async () => {
    const { actions, api } = await storeWithItem({
      pickSavePath: vi.fn(() => Promise.resolve(null)),
      exportMessageEml: vi.fn(() =>
        Promise.resolve({ path: "C:\\o.eml", bytes: 1, status: "Complete", attachments: {}, notes: [] }),
      ),
    });
    await act(() => actions().saveEmbeddedAsEml(message));
    expect(api.pickSavePath).toHaveBeenLastCalledWith("Fwd_ notes.eml", expect.any(Array));
    await act(() => actions().saveEmbeddedAsEml({ ...message, suggestedFileName: "kept.EML" }));
    expect(api.pickSavePath).toHaveBeenLastCalledWith("kept.EML", expect.any(Array));
    api.pickSavePath.mockImplementation(() => Promise.resolve("C:\\o.eml"));
    await act(() => actions().saveEmbeddedAsEml(message));
    expect(api.exportMessageEml).toHaveBeenCalledWith("1.5", [1], "C:\\o.eml");
  });

  test("an item without a subject is offered as message.eml; nothing happens without an item", async () => {
    const fake = await openedStore({ getMessage: vi.fn(() => Promise.resolve({ id: "1.5", subject: "" })) });
    await act(() => fake.actions().exportCurrentEml());
    expect(fake.api.pickSavePath).not.toHaveBeenCalled();
    act(() => fake.actions().selectMessage("1.5"));
    await settle();
    await act(() => fake.actions().exportCurrentEml());
    expect(fake.api.pickSavePath).toHaveBeenCalledWith("message.eml", expect.any(Array));
  });

  test("while the next item loads, every action of the view shown takes that view's own id and path", async () => {
    const shown = { id: "1.5", embeddedPath: [2], subject: "Shown", attachments: [file, message] };
    const { fn: getMessage, pending } = queuedAnswers();
    const { state, actions, api } = await openedStore({
      getMessage,
      pickSavePath: vi.fn(() => Promise.resolve("C:\\out\\x")),
      saveAttachment: vi.fn(() => Promise.resolve({ path: "C:\\out\\x", bytes: 1, sha256: "0" })),
      exportMessageEml: vi.fn(() =>
        Promise.resolve({ path: "C:\\out\\x", bytes: 1, status: "Complete", attachments: {}, notes: [] }),
      ),
    });
    act(() => actions().selectMessage("1.5"));
    pending[0].resolve(shown);
    await settle();
    act(() => actions().selectMessage("1.6"));
    expect(state().view).toMatchObject({ status: "loading", data: shown });

    await act(() => actions().saveAttachment(file));
    expect(api.saveAttachment).toHaveBeenLastCalledWith("1.5", [2], 3, "C:\\out\\x");
    await act(() => actions().saveEmbeddedAsEml(message));
    expect(api.exportMessageEml).toHaveBeenLastCalledWith("1.5", [2, 1], "C:\\out\\x");
    await act(() => actions().exportCurrentEml());
    expect(api.exportMessageEml).toHaveBeenLastCalledWith("1.5", [2], "C:\\out\\x");
    expect(api.pickSavePath).toHaveBeenLastCalledWith("Shown.eml", expect.any(Array));

    act(() => actions().openEmbedded(1));
    expect(api.getMessage).toHaveBeenLastCalledWith("1.5", [2, 1]);
    expect(state()).toMatchObject({ selectedId: "1.5", embeddedPath: [2, 1] });

    act(() => actions().selectMessage("1.6"));
    act(() => actions().embeddedBack());
    expect(api.getMessage).toHaveBeenLastCalledWith("1.5", []);
    expect(state()).toMatchObject({ selectedId: "1.5", embeddedPath: [] });
  });

  test("a failed link raises an error toast", async () => {
    const { state, actions } = await openedStore({
      openExternalLink: vi.fn(() =>
        Promise.reject({
          code: "DESTINATION_INVALID",
          title: "Link not opened",
          message: "Only web links.",
          hint: "Copy it.",
        }),
      ),
    });
    await act(() => actions().openExternalLink("javascript:x"));
    expect(state().toasts[0]).toMatchObject({
      tone: "error",
      title: "Link not opened",
      detail: "Only web links. Copy it.",
    });
  });
});

describe("export", () => {
  test.each([
    ["ticked items give the selection", ["1.7"], undefined, "selection"],
    ["a selected folder gives the folder", [], undefined, "folder"],
    ["a given scope wins", ["1.7"], "archive", "archive"],
  ])("openExport: %s", async (_name, ticks, scope, expected) => {
    const { state, actions, api } = await openedStore();
    act(() => {
      for (const id of ticks) actions().toggleSelect(id);
    });
    act(() => actions().openExport(scope));
    expect(state().export).toMatchObject({ open: true, scope: expected, format: "eml", folderItemCount: 450 });
    expect(api.track).toHaveBeenCalledWith({ type: "bulk_export_clicked", scope: expected, format: "eml" });
  });

  test("extracting attachments sends its own usage event; a failed track changes nothing", async () => {
    const { state, actions, api } = await openedStore({ track: vi.fn(() => Promise.reject("no")) });
    act(() => actions().openExport("archive", "attachments"));
    await settle();
    expect(api.track).toHaveBeenCalledWith({ type: "extract_all_clicked", scope: "archive" });
    expect(state().toasts).toEqual([]);
  });

  test("startExport builds the scope argument and shows a failure in the dialog only", async () => {
    const { state, actions, api } = await openedStore({
      pickExportFolder: vi.fn(() => Promise.resolve("C:\\out")),
      startExport: vi.fn(() =>
        Promise.reject({ code: "DESTINATION_INVALID", title: "Choose a different location", message: "m", hint: "h" }),
      ),
    });
    await act(() => actions().startExport());
    expect(api.startExport).not.toHaveBeenCalled();
    act(() => {
      actions().toggleSelect("1.8");
      actions().toggleSelect("1.7");
    });
    act(() => actions().openExport());
    await act(() => actions().chooseExportFolder());
    await act(() => actions().startExport());
    expect(api.startExport).toHaveBeenLastCalledWith("eml", { type: "selection", ids: ["1.8", "1.7"] }, "C:\\out");
    expect(state().export).toMatchObject({ starting: false, error: { code: "DESTINATION_INVALID" } });
    expect(state().toasts).toEqual([]);
    act(() => actions().setExportScope("folder"));
    act(() => actions().setIncludeSubfolders(false));
    await act(() => actions().startExport());
    expect(api.startExport).toHaveBeenLastCalledWith(
      "eml",
      { type: "folder", folderId: "1.10", includeSubfolders: false },
      "C:\\out",
    );
    act(() => actions().setExportScope("archive"));
    act(() => actions().setExportFormat("mbox"));
    await act(() => actions().startExport());
    expect(api.startExport).toHaveBeenLastCalledWith("mbox", { type: "archive" }, "C:\\out");
  });

  test("a started job is shown; an event while the dialog is closed opens it", async () => {
    const { state, actions, emit } = await openedStore({
      pickExportFolder: vi.fn(() => Promise.resolve("C:\\out")),
      startExport: vi.fn(() => Promise.resolve(job(1, "preparing"))),
    });
    act(() => actions().openExport());
    await act(() => actions().chooseExportFolder());
    await act(() => actions().startExport());
    expect(state().export.job).toEqual(job(1, "preparing"));
    act(() => actions().closeExport());
    emit("export", job(1, "running"));
    expect(state().export).toMatchObject({ open: true, job: { state: "running" } });
  });

  test("a start answered after another archive opened is not shown, nor are its job's snapshots", async () => {
    const start = deferred();
    const { state, actions, emit } = await openedStore({
      pickExportFolder: vi.fn(() => Promise.resolve("C:\\out")),
      startExport: vi.fn(() => start.promise),
    });
    act(() => actions().openExport());
    await act(() => actions().chooseExportFolder());
    act(() => {
      actions().startExport();
    });
    await act(() => actions().openPath("C:\\b.pst"));
    start.resolve(job(3, "preparing"));
    await settle();
    emit("export", job(3, "cancelled"));
    expect(state().export).toEqual({ ...state().export, open: false, job: null, starting: false, error: null });
    emit("export", job(4, "preparing"));
    expect(state().export.job.id).toBe(4);
  });

  test("cancel and open-folder failures raise toasts; the output folder prefers the summary's", async () => {
    const { state, actions, api, emit } = await openedStore({
      cancelExportJob: vi.fn(() =>
        Promise.reject({
          code: "ITEM_NOT_FOUND",
          title: "No export is running",
          message: "There is no export to cancel.",
          hint: "Start an export first.",
        }),
      ),
      openOutputFolder: vi.fn(() => Promise.resolve()),
    });
    await act(() => actions().openOutputFolder());
    expect(api.openOutputFolder).not.toHaveBeenCalled();
    await act(() => actions().cancelExport());
    expect(state().toasts[0]).toMatchObject({
      title: "No export is running",
      detail: "There is no export to cancel. Start an export first.",
    });
    emit("export", job(2, "running"));
    await act(() => actions().openOutputFolder());
    expect(api.openOutputFolder).toHaveBeenLastCalledWith("C:\\out");
    emit("export", job(2, "completed", { summary: { outputDir: "C:\\real" } }));
    await act(() => actions().openOutputFolder());
    expect(api.openOutputFolder).toHaveBeenLastCalledWith("C:\\real");
    emit("export", job(3, "completed", { summary: { outputDir: "" } }));
    await act(() => actions().openOutputFolder());
    expect(api.openOutputFolder).toHaveBeenLastCalledWith("C:\\out");
    emit("export", job(4, "completed", { destination: "", summary: { outputDir: "" } }));
    await act(() => actions().openOutputFolder());
    expect(api.openOutputFolder).toHaveBeenCalledTimes(3);
  });
});

describe("toasts and the provider", () => {
  test("a fifth toast pushes out the oldest; ids count up from 1", async () => {
    const { state, actions } = mountStore(createFakeApi().api);
    act(() => {
      for (let i = 0; i < 5; i += 1) actions().toast({ tone: "info", title: `t${i}`, detail: "" });
    });
    expect(state().toasts.map((t) => t.id)).toEqual([2, 3, 4, 5]);
  });

  test("the actions keep their identity; subscriptions are made once and undone on unmount", async () => {
    const fake = createFakeApi();
    const mounted = mountStore(fake.api);
    const first = mounted.actions();
    act(() => first.setInfoOpen(true));
    expect(mounted.actions()).toBe(first);
    expect(fake.api.onIndexProgress).toHaveBeenCalledTimes(1);
    expect(fake.api.onExportProgress).toHaveBeenCalledTimes(1);
    fake.emit("index", indexStatus("indexing", 1, 2));
    expect(mounted.state().index).toEqual(indexStatus("indexing", 1, 2));
    mounted.unmount();
    expect(fake.listeners.index.size).toBe(0);
    expect(fake.listeners.export.size).toBe(0);
  });

  test("a failed app_info shows no version", async () => {
    const fake = createFakeApi({ appInfo: vi.fn(() => Promise.reject("no")) });
    const { state } = mountStore(fake.api);
    await settle();
    expect(state().version).toBeNull();
  });
});
