// A stand-in for the shell's IPC object that records calls and lets a test finish each listener
// setup when it chooses.
export function createFakeIpc(answer = () => Promise.resolve(null)) {
  const calls = [];
  const listeners = [];
  const ipc = {
    invoke: (command, args) => {
      calls.push({ command, args });
      return answer(command, args);
    },
    listen: (event, handler) =>
      new Promise((resolve) => {
        const entry = { event, handler, removed: false, ready: null };
        entry.ready = () =>
          resolve(() => {
            entry.removed = true;
          });
        listeners.push(entry);
      }),
  };
  const live = (event) => listeners.filter((l) => l.event === event && !l.removed);
  const emit = (event, payload) => {
    for (const listener of live(event)) listener.handler({ event, id: 1, payload });
  };
  const readyAll = async () => {
    for (const listener of listeners) listener.ready();
    await Promise.resolve();
    await Promise.resolve();
  };
  return { ipc, calls, listeners, live, emit, readyAll };
}
