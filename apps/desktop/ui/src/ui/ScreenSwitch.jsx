// One screen per phase of the page state, the toast stack over all of them, and the window's file
// drops, which open an archive from any screen.
import { useEffect, useState } from "react";
import { hasShellIpc } from "../api/chooseApi.js";
import { useArchive } from "../state/ArchiveProvider.jsx";
import { ErrorScreen } from "./screens/ErrorScreen.jsx";
import { OpeningScreen } from "./screens/OpeningScreen.jsx";
import { WelcomeScreen } from "./screens/WelcomeScreen.jsx";
import { OpenScreen } from "./open/OpenScreen.jsx";
import { ToastStack } from "./Toasts.jsx";

export function ScreenSwitch() {
  const { state, actions } = useArchive();
  const [dragActive, setDragActive] = useState(false);

  const { watchFileDrops } = actions;
  useEffect(() => watchFileDrops(setDragActive), [watchFileDrops]);

  // Inside the shell, files arrive through its drop events alone; a browser names only the file.
  const onDropName = hasShellIpc() ? undefined : (name) => actions.openPath(name);

  let screen = null;
  if (state.phase === "welcome") {
    screen = (
      <WelcomeScreen
        onChoose={actions.pickAndOpen}
        onDropName={onDropName}
        dragActive={dragActive}
        version={state.version}
      />
    );
  } else if (state.phase === "opening") {
    screen = <OpeningScreen />;
  } else if (state.phase === "error") {
    screen = state.error ? (
      <ErrorScreen error={state.error} onChoose={actions.pickAndOpen} onBack={actions.dismissError} />
    ) : null;
  } else if (state.phase === "open" && state.archive !== null) {
    screen = <OpenScreen dragActive={dragActive} />;
  }

  return (
    <div className="app">
      {screen}
      <ToastStack toasts={state.toasts} onDismiss={actions.dismissToast} />
    </div>
  );
}
