// Owns the page's store, creates the actions once and starts their effects as the page lives and
// its selection changes: the standing subscriptions while mounted, an item view for each item or
// attached message put on display. Components receive the state and the named actions only.
import { createContext, useContext, useEffect, useLayoutEffect, useReducer, useState } from "react";
import { createActions } from "./actions.js";
import { archiveReducer, createInitialState } from "./reducer.js";

const ArchiveContext = createContext(null);

export function ArchiveProvider({ api, initial, children }) {
  const [state, dispatch] = useReducer(archiveReducer, initial, createInitialState);
  const [{ actions, effects }] = useState(() => createActions({ api, dispatch, state }));

  // Before any effect of the tree below runs, so that the actions they call read the state that
  // was rendered.
  useLayoutEffect(() => effects.stateCommitted(state), [effects, state]);

  useEffect(() => effects.startStandingEffects(), [effects]);

  // Every messageSelected, embeddedOpened and embeddedBack puts a new path list into the state,
  // so each starts a load even when the id and the path read the same.
  const { selectedId, embeddedPath, phase } = state;
  useEffect(() => {
    if (selectedId !== null && phase === "open") effects.loadItemView(selectedId, embeddedPath);
  }, [effects, selectedId, embeddedPath, phase]);

  const value = { state, actions };
  return <ArchiveContext.Provider value={value}>{children}</ArchiveContext.Provider>;
}

export function useArchive() {
  const value = useContext(ArchiveContext);
  if (value === null) throw new Error("useArchive must be used inside ArchiveProvider");
  return value;
}
