// A PageApi whose every answer the test controls, with the provider mounted around a probe that
// hands the store to the test. The provider gets the fake behind the same reply checks as the
// shell's and the sample backend's PageApi, so the views meet answers of the same shapes.
import { act, render } from "@testing-library/react";
import { vi } from "vitest";
import { withCheckedReplies } from "../../src/api/replies.js";
import { ArchiveProvider, useArchive } from "../../src/state/ArchiveProvider.jsx";

export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// A mock whose every call returns a fresh pending answer, kept in `pending` in call order.
export function queuedAnswers() {
  const pending = [];
  const fn = vi.fn(() => {
    const d = deferred();
    pending.push(d);
    return d.promise;
  });
  return { fn, pending };
}

export function createFakeApi(overrides = {}) {
  const listeners = { index: new Set(), export: new Set(), drop: new Set(), link: new Set(), key: new Set() };
  const subscribe = (set) => (handler) => {
    set.add(handler);
    return () => set.delete(handler);
  };
  const api = {
    appInfo: vi.fn(() => Promise.resolve({ version: "1.0.0", platform: "windows", ostEnabled: false })),
    openArchive: vi.fn(() => new Promise(() => {})),
    closeArchive: vi.fn(() => Promise.resolve()),
    listMessages: vi.fn(() => new Promise(() => {})),
    getMessage: vi.fn(() => new Promise(() => {})),
    saveAttachment: vi.fn(() => new Promise(() => {})),
    exportMessageEml: vi.fn(() => new Promise(() => {})),
    search: vi.fn(() => new Promise(() => {})),
    indexStatus: vi.fn(() => new Promise(() => {})),
    openExternalLink: vi.fn(() => Promise.resolve()),
    onIndexProgress: vi.fn(subscribe(listeners.index)),
    onExportProgress: vi.fn(subscribe(listeners.export)),
    pickExportFolder: vi.fn(() => Promise.resolve(null)),
    startExport: vi.fn(() => new Promise(() => {})),
    exportJobStatus: vi.fn(() => Promise.resolve(null)),
    cancelExportJob: vi.fn(() => Promise.resolve()),
    openOutputFolder: vi.fn(() => Promise.resolve()),
    track: vi.fn(() => Promise.resolve()),
    pickArchiveFile: vi.fn(() => Promise.resolve(null)),
    pickSavePath: vi.fn(() => Promise.resolve(null)),
    onFileDrop: vi.fn(subscribe(listeners.drop)),
    onBodyLink: vi.fn(subscribe(listeners.link)),
    onUnhandledKey: vi.fn(subscribe(listeners.key)),
    ...overrides,
  };
  const emit = (kind, payload) =>
    act(() => {
      for (const handler of [...listeners[kind]]) handler(payload);
    });
  return { api, listeners, emit };
}

// Mounts the store (and optional children) and returns a handle whose `store()` is the context
// record as last rendered.
export function mountStore(api, { initial, children = null } = {}) {
  const seen = { current: null };
  function Probe() {
    seen.current = useArchive();
    return null;
  }
  const view = render(
    <ArchiveProvider api={withCheckedReplies(api)} initial={initial}>
      <Probe />
      {children}
    </ArchiveProvider>,
  );
  return { ...view, store: () => seen.current, state: () => seen.current.state, actions: () => seen.current.actions };
}

// Lets pending promise callbacks and the renderings they cause run.
export async function settle() {
  await act(async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  });
}
