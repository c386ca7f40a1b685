// Explains a failed open, with a way to choose another file.
import { useEffect, useRef } from "react";
import { Icon } from "../icons.jsx";

export function ErrorScreen({ error, onChoose, onBack }) {
  const chooseRef = useRef(null);
  useEffect(() => {
    chooseRef.current?.focus();
  }, []);
  return (
    <div className="screen-scroll screen-centred">
      <div className="message-box" role="alert" aria-labelledby="error-title">
        <div className="error-heading">
          <Icon name="warningTriangle" size={24} />
          <h1 id="error-title" className="error-title">
            {error.title}
          </h1>
        </div>
        <p className="error-message">{error.message}</p>
        {error.hint !== "" && <p className="error-hint">{error.hint}</p>}
        {error.sourceUnchanged === true && <p className="source-unchanged">Your original file was not changed.</p>}
        <div className="error-buttons">
          <button type="button" ref={chooseRef} className="button-primary focus-outline" onClick={onChoose}>
            Choose another file
          </button>
          {onBack && (
            <button type="button" className="button-back" onClick={onBack}>
              Back
            </button>
          )}
        </div>
        <p className="error-code">Error code: {error.code}</p>
      </div>
    </div>
  );
}
