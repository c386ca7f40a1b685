// The document of the message body frame, built as one text around the service's sanitised HTML,
// with a security policy of its own, and the rules for the links clicked inside it.

export const kFramePolicy =
  "default-src 'none'; img-src data: cid:; style-src 'unsafe-inline'; font-src data:; base-uri 'none'; form-action 'none'";

export const kFrameStyle = [
  "html, body { margin: 0; padding: 0; background: #fff; color: #1f1f1f; }",
  'body { padding: 16px; font: 14px/1.5 -apple-system, "Segoe UI", system-ui, sans-serif; overflow-wrap: anywhere; }',
  "img { max-width: 100%; height: auto; }",
  "table { max-width: 100%; }",
  "pre { white-space: pre-wrap; }",
  "a { color: #0b57d0; cursor: pointer; }",
].join("\n");

export const kStartHeight = 200;
export const kMaxHeight = 200_000;
export const kMaxWidth = 20_000;

function escapeAttribute(text) {
  return text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
}

export function frameDocument(html) {
  return [
    "<!doctype html><html><head>",
    '<meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="${escapeAttribute(kFramePolicy)}">`,
    '<meta name="referrer" content="no-referrer">',
    '<base target="_self">',
    `<style>${kFrameStyle}</style>`,
    "</head><body>",
    typeof html === "string" ? html : "",
    "</body></html>",
  ].join("");
}

const kLeavingLink = /^(https?:|mailto:)/i;

// The link a click inside the frame asks to leave by, or null for every other link.
export function leavingLink(href) {
  if (typeof href !== "string") return null;
  const text = href.trim();
  return kLeavingLink.test(text) ? text : null;
}

export function isMailLink(url) {
  return /^mailto:/i.test(url);
}

// The frame's height for a measure of its content; a measure of 0 keeps the height it has.
export function frameHeight(measure, current) {
  if (!(measure > 0)) return current;
  return Math.min(measure + 2, kMaxHeight);
}

// The frame's width in px, or null for the width of its container. Content wider than the frame's
// viewport widens the frame to the content and its border, so that the reading pane scrolls
// sideways to it; the frame never narrows again while it shows the same body, so a width that
// changes the content's layout cannot make it swing.
export function frameWidth(measure, viewport, current) {
  if (!(measure > 0) || !(viewport > 0) || measure <= viewport) return current;
  return Math.min(Math.max(measure + 2, current ?? 0), kMaxWidth);
}
