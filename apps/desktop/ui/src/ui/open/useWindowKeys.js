// The open screen's window keys: Ctrl+F (Cmd+F) to the search field, Esc to close or clear.
// Keys pressed inside a message body reach no listener of this document; where the window hands
// them back (`subscribeKeys`), those pressed while a body frame holds the focus count too.
import { useEffect, useEffectEvent } from "react";

function focusInBodyFrame() {
  const active = document.activeElement;
  return active instanceof HTMLIFrameElement && active.classList.contains("body-frame");
}

export function useWindowKeys({ searchRef, infoOpen, searchActive, setInfoOpen, clearSearch, subscribeKeys }) {
  // The listener stays for as long as the screen does and reads the latest values when a key comes.
  const onKey = useEffectEvent((event) => {
    if ((event.ctrlKey || event.metaKey) && (event.key === "f" || event.key === "F")) {
      event.preventDefault();
      const field = searchRef.current;
      if (field) {
        field.focus();
        if (typeof field.select === "function") field.select();
      }
      return;
    }
    if (event.key === "Escape") {
      if (infoOpen) setInfoOpen(false);
      else if (searchActive) clearSearch();
    }
  });

  useEffect(() => {
    const onKeyDown = (event) => onKey(event);
    window.addEventListener("keydown", onKeyDown);
    const stopHanded =
      typeof subscribeKeys === "function"
        ? subscribeKeys((press) => {
            if (!focusInBodyFrame()) return;
            onKeyDown({ ...press, preventDefault: () => {} });
          })
        : () => {};
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      stopHanded();
    };
  }, [subscribeKeys]);
}
