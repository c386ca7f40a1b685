// The first screen: an invitation to drop or choose a PST file.
import { useEffect, useRef, useState } from "react";

const kCards = [
  { title: "No account needed", text: "Nothing to sign up for." },
  { title: "Works offline", text: "No internet connection is used to read your mail." },
  { title: "Your original file is never changed", text: "The archive is opened read-only." },
];

export function WelcomeScreen({ onChoose, onDropName, dragActive = false, version }) {
  const [zoneDrag, setZoneDrag] = useState(false);
  const chooseRef = useRef(null);
  useEffect(() => {
    chooseRef.current?.focus();
  }, []);

  const onDragOver = (event) => {
    event.preventDefault();
    setZoneDrag(true);
  };
  const onDragLeave = () => setZoneDrag(false);
  const onDrop = (event) => {
    event.preventDefault();
    setZoneDrag(false);
    const files = event.dataTransfer ? event.dataTransfer.files : null;
    const file = files && files.length > 0 ? files[0] : null;
    if (file && onDropName) onDropName(file.name);
  };

  const highlighted = dragActive || zoneDrag;
  return (
    <div className="screen-scroll screen-centred welcome">
      <div className="welcome-column">
        <h1 className="welcome-title">Quillmere</h1>
        <p className="welcome-subtitle">PST Viewer &amp; Exporter</p>
        <p className="welcome-lead">
          Open your Outlook archive. Free, local and read-only: mail, calendar items, contacts and attachments.
        </p>
        <div
          className={highlighted ? "drop-zone drop-zone-active" : "drop-zone"}
          data-testid="drop-zone"
          onDragOver={onDragOver}
          onDragLeave={onDragLeave}
          onDrop={onDrop}
        >
          <p className="drop-zone-title">Drop a PST file here</p>
          <p className="drop-zone-or">or</p>
          <button
            type="button"
            ref={chooseRef}
            className="button-primary button-large focus-outline"
            onClick={onChoose}
          >
            Choose PST file…
          </button>
        </div>
        <p className="welcome-promise">Your archive stays on this computer.</p>
        <div className="welcome-cards">
          {kCards.map((card) => (
            <div className="welcome-card" key={card.title}>
              <span className="welcome-card-title">{card.title}</span>
              <span className="welcome-card-text">{card.text}</span>
            </div>
          ))}
        </div>
        {version !== null && version !== undefined && <p className="welcome-version">Version {version}</p>}
      </div>
    </div>
  );
}
