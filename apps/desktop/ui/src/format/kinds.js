// Display labels of the item kinds.

export const kindLabels = Object.freeze({
  email: "Email",
  meeting: "Meeting request",
  appointment: "Calendar item",
  contact: "Contact",
  "distribution-list": "Contact group",
  task: "Task",
  note: "Note",
  journal: "Journal entry",
  report: "Delivery report",
  other: "Outlook item",
});

// The label of a kind, or the label of "other" for a kind the page does not know.
export function kindLabel(kind) {
  return Object.hasOwn(kindLabels, kind) ? kindLabels[kind] : kindLabels.other;
}
