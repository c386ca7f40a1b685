// Which export snapshots reach the dialog: the late answer of a start, snapshots out of order, and
// jobs of an archive that is no longer open.
import { act } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { createFakeApi, deferred, mountStore, settle } from "./fakeApi.jsx";
import { job, opened } from "./fixtures.js";

async function storeWithPendingStart() {
  const start = deferred();
  const opens = [];
  const fake = createFakeApi({
    openArchive: vi.fn(() => {
      const d = deferred();
      opens.push(d);
      return d.promise;
    }),
    pickExportFolder: vi.fn(() => Promise.resolve("C:\\out")),
    startExport: vi.fn(() => start.promise),
  });
  const mounted = mountStore(fake.api);
  const open = async (path) => {
    act(() => {
      mounted.actions().openPath(path);
    });
    opens[opens.length - 1].resolve(opened);
    await settle();
  };
  await open("C:\\a.pst");
  act(() => mounted.actions().openExport());
  await act(() => mounted.actions().chooseExportFolder());
  act(() => {
    mounted.actions().startExport();
  });
  return { ...fake, ...mounted, start, open };
}

describe("snapshots of one job apply in state order", () => {
  test.each([
    [
      "a late preparing answer after completion",
      [job(3, "preparing"), job(3, "running", { done: 4 }), job(3, "completed")],
      job(3, "preparing"),
      "completed",
    ],
    [
      "a late preparing answer after running",
      [job(3, "preparing"), job(3, "running", { done: 4 })],
      job(3, "preparing"),
      "running",
    ],
    ["a late running answer after cancellation", [job(3, "cancelled")], job(3, "running"), "cancelled"],
    ["an answer before any event", [], job(3, "preparing"), "preparing"],
  ])("%s", async (_name, events, answer, shownState) => {
    const { state, emit, start } = await storeWithPendingStart();
    expect(state().export.starting).toBe(true);
    for (const snapshot of events) emit("export", snapshot);
    start.resolve(answer);
    await settle();
    expect(state().export.job.state).toBe(shownState);
    expect(state().export.starting).toBe(false);
  });

  test("running snapshots never count backwards; a later job is shown from its first snapshot", async () => {
    const { state, emit, start } = await storeWithPendingStart();
    start.resolve(job(3, "preparing"));
    await settle();
    emit("export", job(3, "running", { done: 6 }));
    emit("export", job(3, "running", { done: 2 }));
    expect(state().export.job.done).toBe(6);
    emit("export", job(3, "running", { done: 6 }));
    emit("export", job(3, "running", { done: 9 }));
    expect(state().export.job.done).toBe(9);
    emit("export", job(3, "completed"));
    emit("export", job(4, "preparing"));
    expect(state().export.job).toMatchObject({ id: 4, state: "preparing" });
  });

  test("a late answer after the finished dialog was closed does not reopen it", async () => {
    const { state, actions, emit, start } = await storeWithPendingStart();
    emit("export", job(3, "preparing"));
    emit("export", job(3, "completed"));
    act(() => actions().closeExport());
    start.resolve(job(3, "preparing"));
    await settle();
    expect(state().export).toMatchObject({ open: false, job: null, starting: false });
  });
});

describe("jobs of an archive no longer open", () => {
  test("a start still out when another archive opens: its snapshots and answer stay hidden", async () => {
    const { state, emit, start, open } = await storeWithPendingStart();
    await open("C:\\b.pst");
    emit("export", job(3, "preparing"));
    start.resolve(job(3, "preparing"));
    await settle();
    emit("export", job(3, "running"));
    emit("export", job(3, "completed"));
    expect(state().export.open).toBe(false);
    expect(state().export.job).toBeNull();
    emit("export", job(4, "preparing"));
    expect(state().export).toMatchObject({ open: true, job: { id: 4 } });
  });

  test("a failed start of the old archive shows no error in the new one", async () => {
    const { state, actions, start, open } = await storeWithPendingStart();
    await open("C:\\b.pst");
    act(() => actions().openExport());
    start.reject({ code: "DESTINATION_INVALID", title: "t", message: "m", hint: "" });
    await settle();
    expect(state().export.error).toBeNull();
  });

  test.each([
    ["a drop opens another archive", "open", "cancelled", "warning", "Export cancelled"],
    ["the archive is closed", "close", "cancelled", "warning", "Export cancelled"],
    ["an open, and the job had just finished", "open", "completed", "success", "Export complete"],
  ])("a job under way when %s tells how it ended once, and only its end", async (_name, how, end, tone, title) => {
    const { state, actions, emit, start, open } = await storeWithPendingStart();
    start.resolve(job(3, "preparing"));
    await settle();
    emit("export", job(3, "running", { done: 4 }));
    if (how === "open") await open("C:\\b.pst");
    else await act(() => actions().close());
    emit("export", job(3, "running", { done: 5 }));
    expect(state().toasts).toEqual([]);
    emit("export", job(3, end));
    emit("export", job(3, end));
    expect(state().toasts).toEqual([{ id: 1, tone, title, detail: "the whole archive → C:\\out" }]);
    expect(state().export.open).toBe(false);
  });

  test("a start still out when another archive opens tells how its job ended", async () => {
    const { state, emit, start, open } = await storeWithPendingStart();
    await open("C:\\b.pst");
    start.resolve(job(3, "preparing"));
    await settle();
    emit("export", job(3, "cancelled"));
    expect(state().toasts.map((t) => t.title)).toEqual(["Export cancelled"]);
    expect(state().export.open).toBe(false);
  });

  test("a job that ended before the open tells nothing afterwards", async () => {
    const { state, emit, start, open } = await storeWithPendingStart();
    start.resolve(job(3, "preparing"));
    await settle();
    emit("export", job(3, "completed"));
    await open("C:\\b.pst");
    emit("export", job(3, "completed"));
    expect(state().toasts).toEqual([]);
  });

  test("after a close, snapshots of the old job leave the dialog shut", async () => {
    const { state, actions, emit, start } = await storeWithPendingStart();
    emit("export", job(3, "running"));
    await act(() => actions().close());
    emit("export", job(3, "cancelled"));
    start.resolve(job(3, "preparing"));
    await settle();
    expect(state().phase).toBe("welcome");
    expect(state().export.open).toBe(false);
  });
});
