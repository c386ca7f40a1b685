// The texts of the reading pane worked out from a message view: addresses, the people and dates
// rows, the details rows, and what an attachment entry says.
import { formatBytes, formatDateTime } from "../format/index.js";

const kShownRecipients = 3;

const nonEmpty = (text) => text !== null && text !== "";

export function addressText(address) {
  const { name, address: mail } = address;
  if (nonEmpty(name) && nonEmpty(mail) && name !== mail) return `${name} <${mail}>`;
  return name ?? mail ?? "(unknown)";
}

const joinAddresses = (list) => list.map(addressText).join("; ");

export function recipientTotal(view) {
  return view.to.length + view.cc.length + view.bcc.length;
}

export function hasRecipientToggle(view) {
  return recipientTotal(view) > kShownRecipients || view.cc.length > 0 || view.bcc.length > 0;
}

// The rows of the people and dates block, as [label, value] with the toggle as the row "toggle".
export function peopleRows(view, expanded) {
  const rows = [];
  if (view.from) rows.push(["From", addressText(view.from)]);
  if (view.onBehalfOf) rows.push(["On behalf of", addressText(view.onBehalfOf)]);
  const { to } = view;
  if (to.length > 0) {
    if (expanded || to.length <= kShownRecipients) rows.push(["To", joinAddresses(to)]);
    else rows.push(["To", `${joinAddresses(to.slice(0, kShownRecipients))} and ${to.length - kShownRecipients} more`]);
  }
  if (expanded && view.cc.length > 0) rows.push(["Cc", joinAddresses(view.cc)]);
  if (expanded && view.bcc.length > 0) rows.push(["Bcc", joinAddresses(view.bcc)]);
  if (hasRecipientToggle(view)) rows.push(["toggle", null]);
  if (view.sentAt) rows.push(["Sent", formatDateTime(view.sentAt)]);
  if (view.receivedAt && view.receivedAt !== view.sentAt) rows.push(["Received", formatDateTime(view.receivedAt)]);
  return rows;
}

const yesNo = (value) => (value === true ? "Yes" : value === false ? "No" : "");
const dateValue = (value) => (value ? formatDateTime(value) : "");
// A text of the details, where null (and a field the item type does not have) reads as no value.
const textValue = (value) => value ?? "";

// Halves upwards, as a person reads a percentage.
export function roundHalfUp(value) {
  return Math.floor(value + 0.5);
}

const kDetailTitles = {
  appointment: "Calendar item",
  task: "Task",
  "distribution-list": "Contact group",
  contact: "Contact",
};

export function detailsTitle(details) {
  return details && Object.hasOwn(kDetailTitles, details.type) ? kDetailTitles[details.type] : null;
}

// The rows of the details section that have a value, as [label, value].
export function detailRows(details) {
  let rows = [];
  switch (details.type) {
    case "appointment":
      rows = [
        ["Starts", dateValue(details.start)],
        ["Ends", dateValue(details.end)],
        ["Location", textValue(details.location)],
        ["All day", yesNo(details.allDay)],
        ["Recurring", yesNo(details.recurring)],
      ];
      break;
    case "task": {
      const pct = details.percentComplete;
      rows = [
        ["Starts", dateValue(details.start)],
        ["Due", dateValue(details.due)],
        ["Complete", yesNo(details.complete)],
        ["Progress", pct !== null && pct !== undefined ? `${roundHalfUp(pct)}%` : ""],
      ];
      break;
    }
    case "distribution-list": {
      const names = details.memberNames ?? [];
      rows = [["Members", names.length > 0 ? names.join("; ") : "(no members listed)"]];
      break;
    }
    case "contact":
      rows = [
        ["Name", textValue(details.displayName)],
        ["Company", textValue(details.company)],
        ["Job title", textValue(details.jobTitle)],
        ...(details.emails ?? []).map((email, i) => [i === 0 ? "Email" : "", email]),
        ...(details.phones ?? []).map((phone) => [textValue(phone.label), textValue(phone.number)]),
      ];
      break;
    default:
      rows = [];
  }
  return rows.filter(([, value]) => value !== "");
}

export const kAttachmentKindTexts = Object.freeze({
  file: "File",
  "inline-image": "Inline image",
  "embedded-message": "Attached message",
  "unsupported-object": "Unsupported embedded Outlook object",
  link: "Link to a file outside the archive",
  missing: "Attachment data is missing",
  unreadable: "Attachment could not be read",
});

export function attachmentName(attachment) {
  if (attachment.kind === "unsupported-object") {
    return attachment.name ?? kAttachmentKindTexts["unsupported-object"];
  }
  return attachment.name ?? attachment.suggestedFileName;
}

export function attachmentFacts(attachment) {
  const kind = Object.hasOwn(kAttachmentKindTexts, attachment.kind) ? kAttachmentKindTexts[attachment.kind] : "";
  return [kind, formatBytes(attachment.sizeBytes), attachment.contentType ?? ""]
    .filter((part) => part !== "")
    .join(" · ");
}

export const kMutedAttachmentKinds = new Set(["link", "missing", "unreadable"]);

export function blockedImagesText(n) {
  return n === 1
    ? "1 remote image was blocked to protect your privacy."
    : `${n} remote images were blocked to protect your privacy.`;
}

export function formattingNoteText(kind) {
  return kind === "rtf-derived"
    ? "Shown as text converted from RTF — formatting is not preserved."
    : "Shown as text — formatting is not preserved.";
}

export function firstBodyIndex(view) {
  const count = view.bodies.length;
  const wanted = view.defaultBody;
  return Number.isInteger(wanted) && wanted >= 0 && wanted < count ? wanted : 0;
}
