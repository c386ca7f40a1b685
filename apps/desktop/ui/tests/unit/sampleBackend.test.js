import { describe, expect, test, vi } from "vitest";
import { createSampleBackend } from "../../src/api/sampleBackend.js";

describe("sample backend", () => {
  test("calls before an open reject with NO_ARCHIVE_OPEN; index status is idle", async () => {
    const api = createSampleBackend({ win: null });
    await expect(api.listMessages("1.290", 0, 200)).rejects.toMatchObject({ code: "NO_ARCHIVE_OPEN" });
    await expect(api.search("x", 0, 10)).rejects.toMatchObject({ code: "NO_ARCHIVE_OPEN" });
    expect(await api.indexStatus()).toEqual({
      state: "idle",
      indexed: 0,
      total: 0,
      attachments: 0,
      elapsedMs: 0,
      error: null,
    });
  });

  test("an open gives thousands of rows paged like the service, and indexing reports progress", async () => {
    vi.useFakeTimers();
    const api = createSampleBackend({ win: null });
    const statuses = [];
    api.onIndexProgress((status) => statuses.push(status.state));
    const opening = api.openArchive(await pickedPath(api));
    await vi.advanceTimersByTimeAsync(1);
    const opened = await opening;
    expect(opened.archive.itemCount).toBeGreaterThan(5000);
    const inbox = opened.folders[0];
    expect(opened.initialFolderId).toBe(inbox.id);
    const paging = api.listMessages(inbox.id, 4100, 500);
    await vi.advanceTimersByTimeAsync(1);
    const page = await paging;
    expect(page).toMatchObject({ folderId: inbox.id, total: inbox.itemCount, offset: 4100 });
    expect(page.rows).toHaveLength(inbox.itemCount - 4100);
    expect(Object.keys(page.rows[0])).toEqual([
      "id",
      "folderId",
      "kind",
      "subject",
      "from",
      "date",
      "hasAttachments",
      "sizeBytes",
    ]);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(statuses.at(-1)).toBe("complete");
    expect(statuses).toContain("indexing");
  });

  test("a path that is no PST fails like the service", async () => {
    vi.useFakeTimers();
    const api = createSampleBackend({ win: null });
    const opening = api.openArchive("C:\\notes.txt");
    const check = expect(opening).rejects.toMatchObject({
      code: "NOT_A_PST",
      title: "Not an Outlook data file",
      sourceUnchanged: true,
    });
    await vi.advanceTimersByTimeAsync(1);
    await check;
  });
});

async function pickedPath(api) {
  const picking = api.pickArchiveFile();
  await vi.advanceTimersByTimeAsync(1);
  return picking;
}
