// Owns the page's store, creates the actions once and runs the standing effects: the two progress
// subscriptions, the application information and the loading of item views.
import { createContext, useContext, useEffect, useReducer, useRef } from "react";
import { normalizeError } from "../api/errors.js";
import { createActions } from "./actions.js";
import { archiveReducer, createInitialState } from "./reducer.js";
import { viewKey } from "./viewKey.js";

const ArchiveContext = createContext(null);

export function ArchiveProvider({ api, initial, children }) {
  const [state, dispatch] = useReducer(archiveReducer, initial, createInitialState);
  // The last rendered state; actions read it, and updating it never renders.
  const stateRef = useRef(state);
  stateRef.current = state;

  const storeRef = useRef(null);
  if (storeRef.current === null) {
    storeRef.current = createActions({ api, dispatch, getState: () => stateRef.current });
  }
  const { actions, internals } = storeRef.current;

  useEffect(() => {
    let alive = true;
    const stopIndex = api.onIndexProgress((status) => dispatch({ type: "indexProgress", status }));
    const stopExport = api.onExportProgress((job) => internals.applyJob(job));
    api.appInfo().then(
      (info) => {
        if (alive) dispatch({ type: "appInfoLoaded", info });
      },
      () => {},
    );
    return () => {
      alive = false;
      stopIndex();
      stopExport();
    };
  }, [api, internals]);

  // Every messageSelected, embeddedOpened and embeddedBack puts a new path list into the state,
  // so each starts a load even when the id and the path read the same.
  const { selectedId, embeddedPath, phase } = state;
  useEffect(() => {
    if (selectedId === null || phase !== "open") return;
    const key = viewKey(selectedId, embeddedPath);
    dispatch({ type: "viewLoading", key });
    api.getMessage(selectedId, embeddedPath).then(
      (view) => dispatch({ type: "viewLoaded", key, view }),
      (failure) => dispatch({ type: "viewFailed", key, error: normalizeError(failure) }),
    );
  }, [api, selectedId, embeddedPath, phase]);

  const value = { state, dispatch, api, actions };
  return <ArchiveContext.Provider value={value}>{children}</ArchiveContext.Provider>;
}

export function useArchive() {
  const value = useContext(ArchiveContext);
  if (value === null) throw new Error("useArchive must be used inside ArchiveProvider");
  return value;
}
