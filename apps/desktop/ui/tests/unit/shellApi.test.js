import { describe, expect, test } from "vitest";
import { createPageApi } from "../../src/api/shellApi.js";
import { createFakeIpc } from "./fakeIpc.js";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("commands", () => {
  test.each([
    ["appInfo", [], "app_info", {}],
    ["openArchive", ["C:\\a.pst"], "open_archive", { path: "C:\\a.pst" }],
    ["closeArchive", [], "close_archive", {}],
    ["listMessages", ["1.2", 200, 200], "list_messages", { folderId: "1.2", offset: 200, limit: 200 }],
    ["getMessage", ["1.5", [0, 2]], "get_message", { id: "1.5", embeddedPath: [0, 2] }],
    [
      "saveAttachment",
      ["1.5", [], 3, "C:\\x.pdf"],
      "save_attachment",
      { id: "1.5", embeddedPath: [], index: 3, destination: "C:\\x.pdf" },
    ],
    [
      "exportMessageEml",
      ["1.5", [1], "C:\\m.eml"],
      "export_message_eml",
      { id: "1.5", embeddedPath: [1], destination: "C:\\m.eml" },
    ],
    ["search", ["invoice", 0, 1000], "search", { query: "invoice", offset: 0, limit: 1000 }],
    ["indexStatus", [], "index_status", {}],
    ["openExternalLink", ["https://example.com"], "open_external_link", { url: "https://example.com" }],
    ["pickExportFolder", [], "pick_export_folder", {}],
    [
      "startExport",
      ["mbox", { type: "archive" }, "C:\\out"],
      "start_export",
      { format: "mbox", scope: { type: "archive" }, destination: "C:\\out" },
    ],
    ["exportJobStatus", [], "export_job_status", {}],
    ["cancelExportJob", [], "cancel_export_job", {}],
    ["openOutputFolder", ["C:\\out"], "open_output_folder", { path: "C:\\out" }],
    [
      "track",
      [{ type: "extract_all_clicked", scope: "archive" }],
      "track_event",
      { event: { type: "extract_all_clicked", scope: "archive" } },
    ],
    ["pickArchiveFile", [], "pick_archive_file", {}],
  ])("%s sends %s", async (key, params, command, args) => {
    // One answer that every command's reply check takes.
    const answer = { some: "result", id: "1.5", offset: 0, total: 0, rows: [], archive: {} };
    const fake = createFakeIpc(() => Promise.resolve(answer));
    await createPageApi(fake.ipc)[key](...params);
    expect(fake.calls).toEqual([{ command, args }]);
  });

  test("results come back unchanged, and the four commands without a result give nothing", async () => {
    const archive = { fileName: "a.pst", path: "C:\\a.pst", formatLabel: "Outlook data file", warnings: [] };
    const result = { archive, folders: [], initialFolderId: null };
    const api = createPageApi(createFakeIpc(() => Promise.resolve(result)).ipc);
    expect(await api.openArchive("a.pst")).toBe(result);
    const empty = createPageApi(createFakeIpc(() => Promise.resolve(null)).ipc);
    for (const key of ["closeArchive", "openExternalLink", "cancelExportJob", "openOutputFolder"]) {
      expect(await empty[key]("x")).toBeUndefined();
    }
  });

  test("failures reject normalised: error objects, bridge refusals and a broken channel", async () => {
    const wire = { code: "NOT_A_PST", hint: "h", message: "m", sourceUnchanged: true, title: "t" };
    const refusing = createPageApi(createFakeIpc(() => Promise.reject(wire)).ipc);
    await expect(refusing.openArchive("x")).rejects.toEqual({
      code: "NOT_A_PST",
      title: "t",
      message: "m",
      hint: "h",
      sourceUnchanged: true,
    });
    const bridge = createPageApi(createFakeIpc(() => Promise.reject("command foo not found")).ipc);
    await expect(bridge.indexStatus()).rejects.toMatchObject({ code: "INTERNAL", message: "command foo not found" });
    const broken = createPageApi({
      invoke: () => {
        throw new Error("channel closed");
      },
      listen: () => Promise.resolve(() => {}),
    });
    await expect(broken.appInfo()).rejects.toMatchObject({ code: "INTERNAL", message: "channel closed" });
  });

  test("track resolves even when the shell refuses the event", async () => {
    const api = createPageApi(createFakeIpc(() => Promise.reject("invalid args `event`")).ipc);
    await expect(api.track({ type: "bulk_export_clicked", scope: "archive", format: "eml" })).resolves.toBeUndefined();
  });
});

describe("save dialog", () => {
  test("a default path without filters opens the dialog with no filter; cancelling gives null", async () => {
    const fake = createFakeIpc(() => Promise.resolve(null));
    const api = createPageApi(fake.ipc);
    expect(await api.pickSavePath("report.pdf")).toBeNull();
    expect(fake.calls).toEqual([{ command: "plugin:dialog|save", args: { options: { defaultPath: "report.pdf" } } }]);
  });

  test("filters are passed on and the chosen path comes back", async () => {
    const fake = createFakeIpc(() => Promise.resolve("C:\\m.eml"));
    const filters = [{ name: "Email message (EML)", extensions: ["eml"] }];
    expect(await createPageApi(fake.ipc).pickSavePath("m.eml", filters)).toBe("C:\\m.eml");
    expect(fake.calls[0].args).toEqual({ options: { defaultPath: "m.eml", filters } });
  });

  test("a dialog failure comes back as it came", async () => {
    const api = createPageApi(createFakeIpc(() => Promise.reject("dialog broke")).ipc);
    await expect(api.pickSavePath("a")).rejects.toBe("dialog broke");
  });
});

describe("subscriptions", () => {
  test("events hand their payload alone to the handler until stopped", async () => {
    const fake = createFakeIpc();
    const seen = [];
    const stop = createPageApi(fake.ipc).onIndexProgress((status) => seen.push(status));
    await fake.readyAll();
    fake.emit("index-progress", { state: "indexing", indexed: 1 });
    fake.emit("export-progress", { id: 1 });
    stop();
    fake.emit("index-progress", { state: "complete" });
    expect(seen).toEqual([{ state: "indexing", indexed: 1 }]);
    expect(fake.live("index-progress")).toHaveLength(0);
  });

  test("a stop before the listener is set up leaves no listener once setup completes", async () => {
    const fake = createFakeIpc();
    const seen = [];
    const stop = createPageApi(fake.ipc).onExportProgress((job) => seen.push(job));
    stop();
    await fake.readyAll();
    fake.emit("export-progress", { id: 1 });
    expect(fake.live("export-progress")).toHaveLength(0);
    expect(seen).toEqual([]);
    expect(() => stop()).not.toThrow();
  });

  test("stop functions never fail, even when removal throws or setup fails", async () => {
    const ipc = {
      invoke: () => Promise.resolve(null),
      listen: (event) =>
        event === "index-progress"
          ? Promise.resolve(() => {
              throw new Error("gone");
            })
          : Promise.reject(new Error("no events")),
    };
    const api = createPageApi(ipc);
    const stopIndex = api.onIndexProgress(() => {});
    const stopExport = api.onExportProgress(() => {});
    await flush();
    expect(() => stopIndex()).not.toThrow();
    expect(() => stopExport()).not.toThrow();
  });

  test("drags map to over, leave and drop with every path in order", async () => {
    const fake = createFakeIpc();
    const seen = [];
    const stop = createPageApi(fake.ipc).onFileDrop((event) => seen.push(event));
    await fake.readyAll();
    fake.emit("drag-enter", { paths: ["C:\\a.pst"], position: { x: 1, y: 2 } });
    fake.emit("drag-over", { position: { x: 3, y: 4 } });
    fake.emit("drag-drop", { paths: ["C:\\1.pst", "C:\\2.txt", "C:\\3.doc"], position: { x: 0, y: 0 } });
    fake.emit("drag-leave", null);
    expect(seen).toEqual([
      { type: "over" },
      { type: "over" },
      { type: "drop", paths: ["C:\\1.pst", "C:\\2.txt", "C:\\3.doc"] },
      { type: "leave" },
    ]);
    stop();
    expect(fake.listeners.filter((l) => !l.removed)).toHaveLength(0);
  });

  test("a drop payload that is not a list of texts gives only the texts, bounded", async () => {
    const fake = createFakeIpc();
    const seen = [];
    createPageApi(fake.ipc).onFileDrop((event) => seen.push(event));
    await fake.readyAll();
    fake.emit("drag-drop", { paths: "C:\\a.pst" });
    fake.emit("drag-drop", { paths: ["a", 7, null, "b"] });
    fake.emit("drag-drop", { paths: Array.from({ length: 10_000 }, (_, i) => `f${i}`) });
    expect(seen[0]).toEqual({ type: "drop", paths: [] });
    expect(seen[1]).toEqual({ type: "drop", paths: ["a", "b"] });
    expect(seen[2].paths.length).toBe(4096);
  });
});
