// The question before a link leaves the application: it names the link and waits for the user.
import { useEffect, useEffectEvent, useRef } from "react";
import { useModalFocus } from "../ui/modalFocus.js";
import { isMailLink } from "./frameDocument.js";
import "../styles/views.css";

export function LeaveAppDialog({ url, onOpen, onStay }) {
  const stayRef = useRef(null);
  const boxRef = useRef(null);
  useModalFocus(boxRef);
  const stay = useEffectEvent(() => onStay());

  useEffect(() => {
    stayRef.current?.focus();
    // Caught before anything else in the window sees it: Esc here neither clears a search nor
    // closes another panel.
    const onKeyDown = (event) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopImmediatePropagation();
      stay();
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, []);

  return (
    <div className="leave-backdrop">
      <div
        ref={boxRef}
        className="leave-box"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="leave-title"
        aria-describedby="leave-desc"
      >
        <h2 id="leave-title" className="leave-title">
          You are leaving the app
        </h2>
        <p id="leave-desc" className="leave-desc">
          {isMailLink(url)
            ? "This link opens your email program. Check the address before continuing:"
            : "This link opens in your web browser. Check the address before continuing:"}
        </p>
        <div className="leave-url" data-testid="leave-url">
          {url}
        </div>
        <div className="dialog-buttons">
          <button type="button" ref={stayRef} className="button-outline" onClick={onStay}>
            Stay here
          </button>
          <button type="button" className="button-primary button-small" onClick={onOpen}>
            Open in browser
          </button>
        </div>
      </div>
    </div>
  );
}
