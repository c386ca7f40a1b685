// The search form in the header: a query goes out only on Enter; Esc closes the help or clears;
// the help popover lists the query syntax.
import { useEffect, useRef, useState } from "react";
import { Icon } from "../ui/icons.jsx";
import "../styles/views.css";

export const kSearchHelpRows = Object.freeze([
  ["invoice", "Words anywhere (subject, people, body)"],
  ["from:anna", "Sender name or address"],
  ["to:sam@example.com", "To, Cc or Bcc"],
  ['subject:"project atlas"', "Words or phrase in the subject"],
  ["after:2022-01-01 before:2022-12-31", "Date range (sent or received)"],
  ["has:attachment", "Only items with attachments"],
  ["folder:inbox", "Folder name contains"],
]);

function SearchHelp() {
  return (
    <div id="search-help" className="search-help" role="dialog" aria-label="Search help">
      <p className="search-help-title">Search syntax</p>
      <table className="search-help-table">
        <tbody>
          {kSearchHelpRows.map(([sample, meaning]) => (
            <tr key={sample}>
              <td className="search-help-sample">{sample}</td>
              <td>{meaning}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="search-help-note">Combine terms to narrow results. Press Esc to clear the search.</p>
    </div>
  );
}

export function SearchBox({ searchRef, searchActive, onSearch, onClearSearch }) {
  const [text, setText] = useState("");
  const [helpOpen, setHelpOpen] = useState(false);
  const helpButton = useRef(null);
  const helpArea = useRef(null);

  // Whatever ended the search, the field is emptied with it: set while rendering the end, so the
  // field never shows the old words beside a search that is over.
  const [wasActive, setWasActive] = useState(searchActive);
  if (wasActive !== searchActive) {
    setWasActive(searchActive);
    if (!searchActive) setText("");
  }

  useEffect(() => {
    if (!helpOpen) return undefined;
    const onPointer = (event) => {
      const target = event.target;
      if (helpButton.current?.contains(target) || helpArea.current?.contains(target)) return;
      setHelpOpen(false);
    };
    document.addEventListener("mousedown", onPointer);
    return () => document.removeEventListener("mousedown", onPointer);
  }, [helpOpen]);

  const onKeyDown = (event) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    if (helpOpen) {
      setHelpOpen(false);
      return;
    }
    setText("");
    onClearSearch();
  };

  return (
    <form
      role="search"
      className="search-box"
      onSubmit={(event) => {
        event.preventDefault();
        onSearch(text);
      }}
    >
      <span className="search-magnifier">
        <Icon name="magnifier" size={16} />
      </span>
      <input
        ref={searchRef}
        type="search"
        className="search-field"
        aria-label="Search the archive"
        placeholder="Search — e.g. invoice from:anna has:attachment"
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <span className="search-help-anchor" ref={helpArea}>
        <button
          type="button"
          ref={helpButton}
          className="search-help-button"
          aria-label="Search help"
          aria-expanded={helpOpen}
          aria-controls="search-help"
          onClick={() => setHelpOpen((open) => !open)}
        >
          ?
        </button>
        {helpOpen && <SearchHelp />}
      </span>
    </form>
  );
}
