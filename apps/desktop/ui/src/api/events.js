// Names of the shell's progress events, shared by the shell's API module and the sample backend.

export const progressEvents = Object.freeze({
  indexProgress: "index-progress",
  exportProgress: "export-progress",
});

// The webview's native drag-and-drop events as the shell forwards them (see README.md).
export const dragDropEvents = Object.freeze({
  enter: "drag-enter",
  over: "drag-over",
  drop: "drag-drop",
  leave: "drag-leave",
});
