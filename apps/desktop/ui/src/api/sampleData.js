// The sample backend's archive: a fixed folder tree whose items are made up from their position,
// so thousands of rows cost nothing until a page asks for them.

const kFolderPlan = [
  {
    name: "Inbox",
    kind: "mail",
    items: 4200,
    children: [
      { name: "Projects", kind: "mail", items: 860, children: [] },
      { name: "Receipts", kind: "mail", items: 312, children: [] },
    ],
  },
  { name: "Sent Items", kind: "mail", items: 1530, children: [] },
  { name: "Drafts", kind: "mail", items: 12, children: [] },
  { name: "Deleted Items", kind: "mail", items: 95, children: [] },
  { name: "Calendar", kind: "calendar", items: 240, children: [] },
  { name: "Contacts", kind: "contacts", items: 180, children: [] },
  { name: "Tasks", kind: "tasks", items: 36, children: [] },
  { name: "Notes", kind: "notes", items: 14, children: [] },
  { name: "Journal", kind: "journal", items: 0, children: [] },
  {
    name: "Archive 2019",
    kind: "mail",
    items: 2000,
    children: [{ name: "Travel", kind: "mail", items: 140, children: [] }],
  },
  // Large enough to show that the item list stays smooth; its rows, too, exist only when asked for.
  { name: "Mailing lists", kind: "mail", items: 100_000, children: [] },
];

const kPeople = [
  "Anna Lindqvist",
  "Marek Nowak",
  "Chiara Rossi",
  "Tomás Ferreira",
  "Yuki Tanaka",
  "Olivia Brown",
  "Hannah Müller",
  "Lars Eriksen",
  "Priya Raman",
  "Samuel Okafor",
];
const kTopics = [
  "Quarterly report",
  "Invoice",
  "Meeting notes",
  "Project plan",
  "Travel booking",
  "Budget review",
  "Team lunch",
  "Contract draft",
  "Design feedback",
  "Weekly update",
  "Holiday schedule",
  "Shipping confirmation",
  "Password reset",
  "Workshop agenda",
];
const kKindByFolder = {
  mail: "email",
  calendar: "appointment",
  contacts: "contact",
  tasks: "task",
  notes: "note",
  journal: "journal",
  other: "other",
};

const kNewestItemMs = Date.UTC(2024, 4, 31, 17, 45, 0);
const kItemSpacingMs = 3 * 60 * 60 * 1000 + 7 * 60 * 1000;

// A small integer hash, so every item looks different but the same on every run.
function mix(a, b) {
  let h = (a * 2654435761 + b * 40503) >>> 0;
  h ^= h >>> 15;
  h = Math.imul(h, 2246822519) >>> 0;
  h ^= h >>> 13;
  return h >>> 0;
}

export function dateText(ms) {
  return new Date(ms).toISOString().replace(/\.\d{3}Z$/, "Z");
}

// Folders in depth-first order with their numbers, built for one open generation.
export function buildFolders(generation) {
  const flat = [];
  const build = (plan, parentPath) =>
    plan.map((entry) => {
      const number = flat.length;
      const path = [...parentPath, entry.name];
      const node = {
        id: `${generation}.${290 + number * 32}`,
        name: entry.name,
        path,
        kind: entry.kind,
        itemCount: entry.items,
        children: [],
      };
      flat.push({ node, number });
      node.children = build(entry.children, path);
      return node;
    });
  const roots = build(kFolderPlan, []);
  return { roots, flat };
}

export function itemId(generation, folderNumber, index) {
  return `${generation}.${(folderNumber + 1) * 1_000_000 + index}`;
}

// The row of item `index` of a folder; the first row is the newest.
export function sampleRow(generation, folder, folderNumber, index) {
  const h = mix(folderNumber + 1, index + 1);
  const kind = kKindByFolder[folder.kind] ?? "email";
  const topic = kTopics[h % kTopics.length];
  const person = kPeople[(h >>> 8) % kPeople.length];
  const hasDate = h % 97 !== 0;
  return {
    id: itemId(generation, folderNumber, index),
    folderId: folder.id,
    kind: kind === "email" && h % 53 === 0 ? "meeting" : kind,
    subject: h % 71 === 0 ? "" : `${topic} #${index + 1}`,
    from: folder.name === "Sent Items" ? "Me" : person,
    date: hasDate ? dateText(kNewestItemMs - (index + folderNumber * 11) * kItemSpacingMs) : null,
    hasAttachments: h % 5 === 0,
    sizeBytes: h % 89 === 0 ? null : 2_000 + (h % 900_000),
  };
}

export function parseSampleItemId(id) {
  if (typeof id !== "string" || id.length > 40) return null;
  const match = /^(\d+)\.(\d+)$/.exec(id);
  if (match === null) return null;
  const generation = Number(match[1]);
  const node = Number(match[2]);
  const folderNumber = Math.floor(node / 1_000_000) - 1;
  if (folderNumber < 0) return null;
  return { generation, folderNumber, index: node % 1_000_000 };
}
