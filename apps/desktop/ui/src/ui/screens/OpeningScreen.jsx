// Shown while an archive opens.
import { useArchive } from "../../state/ArchiveProvider.jsx";

export function OpeningScreen() {
  const { state } = useArchive();
  return (
    <div className="opening" aria-busy="true">
      <div className="spinner" aria-hidden="true" />
      <p className="opening-text">Opening archive…</p>
      <p className="opening-path">{state.openingPath}</p>
    </div>
  );
}
