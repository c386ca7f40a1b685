// Picks the page's PageApi before anything renders: the shell's, when its IPC object is there,
// else the in-memory sample backend for working on the page in a plain browser.
import { createSampleBackend } from "./sampleBackend.js";

export const kShellIpcName = "quillmere";

export function shellIpc(win = globalThis.window) {
  if (win === undefined || win === null) return null;
  const ipc = win[kShellIpcName];
  if (ipc === null || typeof ipc !== "object") return null;
  if (typeof ipc.invoke !== "function" || typeof ipc.listen !== "function") return null;
  return ipc;
}

export function hasShellIpc(win = globalThis.window) {
  return shellIpc(win) !== null;
}

const loadShellModule = () => import("./shellApi.js");

// Resolves with the PageApi; rejects when the shell's module cannot be loaded, so start-up can say
// why instead of leaving the window empty.
export async function chooseApi({ win = globalThis.window, loadModule = loadShellModule } = {}) {
  const ipc = shellIpc(win);
  if (ipc === null) return createSampleBackend();
  const module = await loadModule();
  if (module === null || typeof module !== "object" || typeof module.createPageApi !== "function") {
    throw new Error("The page's connection to the app is missing.");
  }
  return module.createPageApi(ipc);
}
