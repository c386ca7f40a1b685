// An HTML body inside a sandboxed frame that runs no script, fetches nothing and follows no link.
// The page wires the frame's document from outside: link clicks ask first, forms never submit,
// and the frame grows to its content so the reading pane scrolls as one: down its height, and
// sideways (inside the body's own scroller) when the content is wider than the pane. An engine
// that runs no listener inside a frame without script (the window's) refuses the frame's
// navigations itself and hands a followed link back through `subscribeLinks`, which asks the same
// question.
import { useCallback, useEffect, useRef, useState } from "react";
import { frameDocument, frameHeight, frameWidth, kStartHeight, leavingLink } from "./frameDocument.js";
import { LeaveAppDialog } from "./LeaveAppDialog.jsx";
import "../styles/views.css";

function linkElement(target) {
  let node = target ?? null;
  // A text node has no closest(); start from its parent element.
  if (node !== null && typeof node.closest !== "function") node = node.parentElement ?? null;
  if (node === null || typeof node.closest !== "function") return { inLink: false, href: null };
  const inLink = node.closest("a, area") !== null;
  const withHref = node.closest("a[href], area[href]");
  return { inLink, href: withHref !== null ? withHref.getAttribute("href") : null };
}

// Attaches the listeners to a loaded document and returns the function that removes them all.
function wireDocument(frame, { onLink, onSize }) {
  const doc = frame.contentDocument;
  if (!doc) return () => {};
  const undo = [];
  const listen = (target, type, handler, capture) => {
    target.addEventListener(type, handler, capture);
    undo.push(() => target.removeEventListener(type, handler, capture));
  };

  const onClick = (event) => {
    const { inLink, href } = linkElement(event.target);
    if (!inLink) return;
    event.preventDefault();
    const url = leavingLink(href);
    if (url !== null) onLink(url);
  };
  listen(doc, "click", onClick, true);
  listen(doc, "auxclick", onClick, true);
  listen(doc, "submit", (event) => event.preventDefault(), true);

  const measure = () => {
    const root = doc.documentElement;
    const body = doc.body;
    const extent = (key) => Math.max(root ? root[key] || 0 : 0, body ? body[key] || 0 : 0);
    onSize({
      height: extent("scrollHeight"),
      width: extent("scrollWidth"),
      viewport: root ? root.clientWidth || 0 : 0,
    });
  };
  measure();
  const body = doc.body;
  const win = frame.contentWindow;
  const Observer =
    (win && typeof win.ResizeObserver === "function" && win.ResizeObserver) ||
    (typeof ResizeObserver === "function" ? ResizeObserver : null);
  if (body && Observer) {
    const observer = new Observer(() => measure());
    observer.observe(body);
    undo.push(() => observer.disconnect());
  }
  for (const image of Array.from(doc.images ?? [])) listen(image, "load", measure, false);
  return () => {
    for (const step of undo) step();
  };
}

// The frame a link handed back by the window came from: the one holding focus (a click puts it
// there), else the first body frame on the page.
function isAskedFrame(frame) {
  const doc = frame.ownerDocument;
  if (doc.activeElement === frame) return true;
  if (doc.activeElement instanceof HTMLIFrameElement && doc.activeElement.classList.contains("body-frame"))
    return false;
  return doc.querySelector("iframe.body-frame") === frame;
}

export function HtmlBodyFrame({ html, onOpenExternal, subscribeLinks, title = "Message body" }) {
  const frameRef = useRef(null);
  const unwire = useRef(null);
  const [height, setHeight] = useState(kStartHeight);
  const [width, setWidth] = useState(null);
  const [pendingUrl, setPendingUrl] = useState(null);

  const onLoad = useCallback(() => {
    unwire.current?.();
    unwire.current = null;
    const frame = frameRef.current;
    if (!frame) return;
    unwire.current = wireDocument(frame, {
      onLink: (url) => setPendingUrl(url),
      onSize: (measure) => {
        setHeight((current) => frameHeight(measure.height, current));
        setWidth((current) => frameWidth(measure.width, measure.viewport, current));
      },
    });
  }, []);

  useEffect(
    () => () => {
      unwire.current?.();
      unwire.current = null;
    },
    [],
  );

  useEffect(() => {
    if (typeof subscribeLinks !== "function") return undefined;
    return subscribeLinks((href) => {
      const frame = frameRef.current;
      if (!frame || !isAskedFrame(frame)) return;
      const url = leavingLink(href);
      if (url !== null) setPendingUrl(url);
    });
  }, [subscribeLinks]);

  return (
    <>
      <div className="body-frame-scroll" data-testid="body-frame-scroll">
        <iframe
          ref={frameRef}
          className="body-frame"
          title={title}
          sandbox="allow-same-origin"
          referrerPolicy="no-referrer"
          srcDoc={frameDocument(html)}
          style={width === null ? { height: `${height}px` } : { height: `${height}px`, width: `${width}px` }}
          onLoad={onLoad}
        />
      </div>
      {pendingUrl !== null && (
        <LeaveAppDialog
          url={pendingUrl}
          onStay={() => setPendingUrl(null)}
          onOpen={() => {
            const url = pendingUrl;
            setPendingUrl(null);
            onOpenExternal(url);
          }}
        />
      )}
    </>
  );
}
