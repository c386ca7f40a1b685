// Keeps the keyboard inside a modal: Tab on its last control goes to its first, Shift+Tab on its
// first to its last, and a Tab pressed while the focus is behind the modal brings it in. The page
// moves the focus itself at every Tab, so the order is the document order in every engine.
import { useEffect } from "react";

const kFocusable = "a[href], area[href], button, input, select, textarea, summary, [tabindex]";

function inClosedDetails(element) {
  const details = element.closest("details:not([open])");
  if (details === null) return false;
  // A closed disclosure still offers its own heading.
  return !(element.tagName === "SUMMARY" && element.parentElement === details);
}

// A group of radio buttons takes one stop: its checked button, else its first enabled one.
function isRadioStop(radio, container) {
  if (radio.name === "") return true;
  const group = [...container.querySelectorAll('input[type="radio"]')].filter(
    (other) => other.name === radio.name && !other.disabled,
  );
  const checked = group.find((other) => other.checked);
  return radio === (checked ?? group[0]);
}

function isTabStop(element, container) {
  if (element.disabled || element.closest("[hidden], [inert]") !== null) return false;
  const tabIndex = element.getAttribute("tabindex");
  if (tabIndex !== null && Number.parseInt(tabIndex, 10) < 0) return false;
  if (element.tagName === "INPUT" && element.type === "hidden") return false;
  if (element.tagName === "SUMMARY" && element.parentElement?.tagName !== "DETAILS") return false;
  if (inClosedDetails(element)) return false;
  if (element.tagName === "INPUT" && element.type === "radio") return isRadioStop(element, container);
  return true;
}

export function tabStops(container) {
  return [...container.querySelectorAll(kFocusable)].filter((element) => isTabStop(element, container));
}

// The stop a Tab (or, `backwards`, a Shift+Tab) moves to from `active`, or null with no stop.
export function nextTabStop(stops, active, backwards) {
  if (stops.length === 0) return null;
  const at = stops.indexOf(active);
  if (at === -1) return backwards ? stops[stops.length - 1] : stops[0];
  const step = backwards ? -1 : 1;
  return stops[(at + step + stops.length) % stops.length];
}

// WebKitGTK reports Shift+Tab as the key "Unidentified" on the Tab key's code.
export function isTabKey(event) {
  return event.key === "Tab" || event.code === "Tab" || event.keyCode === 9;
}

// While `active`, every Tab in the window that the focus would take behind or out of the modal
// in `ref` is kept inside it. A Tab inside another modal (one opened over this one) is left to it.
export function useModalFocus(ref, active = true) {
  useEffect(() => {
    if (!active) return undefined;
    const onKeyDown = (event) => {
      if (!isTabKey(event) || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
      const container = ref.current;
      if (!container) return;
      const target = event.target instanceof Element ? event.target : null;
      const inside = target !== null && container.contains(target);
      if (!inside && target !== null && target.closest('[aria-modal="true"]') !== null) return;
      event.preventDefault();
      const next = nextTabStop(tabStops(container), inside ? target : null, event.shiftKey);
      if (next !== null) next.focus();
      else container.focus();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [ref, active]);
}
