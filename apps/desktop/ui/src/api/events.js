// Names of the shell's progress events, shared by the shell's API module and the sample backend.

export const progressEvents = Object.freeze({
  indexProgress: "index-progress",
  exportProgress: "export-progress",
});

// What the window hands the page about the message body frame, which runs no script of its own:
// a link followed inside it ({url}) and a key press nothing in the web content took ({key, ctrlKey,
// altKey, shiftKey, metaKey}).
export const bodyFrameEvents = Object.freeze({
  link: "body-link",
  unhandledKey: "unhandled-key",
});

// The webview's native drag-and-drop events as the shell forwards them (see README.md).
export const dragDropEvents = Object.freeze({
  enter: "drag-enter",
  over: "drag-over",
  drop: "drag-drop",
  leave: "drag-leave",
});
