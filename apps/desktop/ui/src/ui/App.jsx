// The page below the root: the error boundary, the store and the screen switch.
import { ArchiveProvider } from "../state/ArchiveProvider.jsx";
import { ErrorBoundary } from "./ErrorBoundary.jsx";
import { ScreenSwitch } from "./ScreenSwitch.jsx";

export function App({ api }) {
  return (
    <ErrorBoundary>
      <ArchiveProvider api={api}>
        <ScreenSwitch />
      </ArchiveProvider>
    </ErrorBoundary>
  );
}
