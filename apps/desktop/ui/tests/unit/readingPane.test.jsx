import { fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { ReadingPane } from "../../src/views/ReadingPane.jsx";
import { addressText, attachmentFacts, attachmentName, detailRows, peopleRows } from "../../src/views/readingText.js";
import { createFakeApi, mountStore, settle } from "./fakeApi.jsx";
import { sampleArchive } from "./fixtures.js";

const person = (name, address = `${name.toLowerCase()}@example.com`) => ({ name, address });
const plain = (content, extra = {}) => ({
  kind: "plain",
  label: "Plain text",
  content,
  formattingPreserved: true,
  blockedRemoteImages: 0,
  notes: [],
  ...extra,
});
const messageView = (extra = {}) => ({
  id: "1.5",
  embeddedPath: [],
  kind: "email",
  kindLabel: "Email",
  messageClass: "IPM.Note",
  folderPath: ["Inbox"],
  subject: "Hello",
  from: person("Anna"),
  onBehalfOf: null,
  to: [person("Bo")],
  cc: [],
  bcc: [],
  sentAt: "2024-06-10T08:05:00Z",
  receivedAt: "2024-06-10T08:05:00Z",
  bodies: [plain("Body one")],
  defaultBody: 0,
  attachments: [],
  details: null,
  warnings: [],
  ...extra,
});

function mountPane(views, { selectedId = "1.5", embeddedPath = [], overrides = {} } = {}) {
  const queue = Array.isArray(views) ? [...views] : [views];
  const fake = createFakeApi({
    getMessage: vi.fn(() => {
      const next = queue.length > 1 ? queue.shift() : queue[0];
      return next instanceof Error || (next && next.code) ? Promise.reject(next) : Promise.resolve(next);
    }),
    ...overrides,
  });
  const mounted = mountStore(fake.api, {
    initial: { phase: "open", archive: sampleArchive, folders: [], selectedFolderId: null, selectedId, embeddedPath },
    children: <ReadingPane />,
  });
  return { ...fake, ...mounted };
}

describe("reading pane texts", () => {
  test.each([
    [{ name: "Anna", address: "anna@example.com" }, "Anna <anna@example.com>"],
    [{ name: "a@example.com", address: "a@example.com" }, "a@example.com"],
    [{ name: "Anna", address: null }, "Anna"],
    [{ name: null, address: "a@example.com" }, "a@example.com"],
    [{ name: "", address: "a@example.com" }, ""],
    [{ name: null, address: null }, "(unknown)"],
  ])("address %j reads %j", (address, text) => {
    expect(addressText(address)).toBe(text);
  });

  test.each([
    [
      "four in To",
      { to: ["A", "B", "C", "D"].map((n) => person(n)) },
      false,
      ["From", "To", "toggle", "Sent"],
      "A <a@example.com>; B <b@example.com>; C <c@example.com> and 1 more",
    ],
    [
      "two To and one Cc, collapsed",
      { to: [person("A"), person("B")], cc: [person("C")] },
      false,
      ["From", "To", "toggle", "Sent"],
      "A <a@example.com>; B <b@example.com>",
    ],
    [
      "two To and one Cc, expanded",
      { to: [person("A"), person("B")], cc: [person("C")] },
      true,
      ["From", "To", "Cc", "toggle", "Sent"],
      "A <a@example.com>; B <b@example.com>",
    ],
    [
      "received later",
      { receivedAt: "2024-06-11T08:05:00Z" },
      false,
      ["From", "To", "Sent", "Received"],
      "Bo <bo@example.com>",
    ],
    [
      "on behalf of",
      { onBehalfOf: person("Cy") },
      false,
      ["From", "On behalf of", "To", "Sent"],
      "Bo <bo@example.com>",
    ],
  ])("people rows: %s", (_name, extra, expanded, labels, toText) => {
    const rows = peopleRows(messageView(extra), expanded);
    expect(rows.map(([label]) => label)).toEqual(labels);
    expect(rows.find(([label]) => label === "To")[1]).toBe(toText);
  });

  test.each([
    [
      "task at 0 %",
      { type: "task", start: null, due: null, complete: false, percentComplete: 0 },
      [
        ["Complete", "No"],
        ["Progress", "0%"],
      ],
    ],
    [
      "task half way up",
      { type: "task", start: null, due: null, complete: null, percentComplete: 42.5 },
      [["Progress", "43%"]],
    ],
    [
      "task without progress",
      { type: "task", start: null, due: null, complete: true, percentComplete: null },
      [["Complete", "Yes"]],
    ],
    ["empty contact group", { type: "distribution-list", memberNames: [] }, [["Members", "(no members listed)"]]],
    ["contact group", { type: "distribution-list", memberNames: ["A", "B"] }, [["Members", "A; B"]]],
    [
      "contact with two addresses",
      {
        type: "contact",
        displayName: "Anna",
        company: "",
        jobTitle: null,
        emails: ["a@x", "b@x"],
        phones: [{ label: "Mobile", number: "123" }],
      },
      [
        ["Name", "Anna"],
        ["Email", "a@x"],
        ["", "b@x"],
        ["Mobile", "123"],
      ],
    ],
    [
      "appointment",
      { type: "appointment", start: null, end: null, location: "Room 1", allDay: true, recurring: false },
      [
        ["Location", "Room 1"],
        ["All day", "Yes"],
        ["Recurring", "No"],
      ],
    ],
    [
      "appointment without a stored all-day flag",
      { type: "appointment", start: null, end: null, location: null, allDay: null, recurring: true },
      [["Recurring", "Yes"]],
    ],
    [
      "appointment that is not all day",
      { type: "appointment", start: null, end: null, location: null, allDay: false, recurring: null },
      [["All day", "No"]],
    ],
  ])("details rows: %s", (_name, details, rows) => {
    expect(detailRows(details)).toEqual(rows);
  });

  test.each([
    [
      { kind: "unsupported-object", name: null, suggestedFileName: "x.bin", sizeBytes: null, contentType: null },
      "Unsupported embedded Outlook object",
      "Unsupported embedded Outlook object",
    ],
    [
      { kind: "file", name: null, suggestedFileName: "a.pdf", sizeBytes: 1536, contentType: "application/pdf" },
      "a.pdf",
      "File · 1.5 KB · application/pdf",
    ],
    [
      { kind: "link", name: "far.doc", suggestedFileName: "far.doc", sizeBytes: null, contentType: null },
      "far.doc",
      "Link to a file outside the archive",
    ],
  ])("attachment %j: name %j, facts %j", (attachment, name, facts) => {
    expect(attachmentName(attachment)).toBe(name);
    expect(attachmentFacts(attachment)).toBe(facts);
  });
});

describe("reading pane", () => {
  test("nothing selected", () => {
    mountPane(messageView(), { selectedId: null });
    screen.getByText("Select an item to read it.");
  });

  test("tabs: one body has no strip; defaultBody picks the tab; out of range starts on the first", async () => {
    const html = {
      kind: "html",
      label: "HTML",
      content: "<p>h</p>",
      formattingPreserved: true,
      blockedRemoteImages: 1,
      notes: [],
    };
    const two = [
      html,
      plain("Text body", { kind: "rtf-derived", label: "Text from RTF", formattingPreserved: false, notes: ["n1"] }),
    ];
    mountPane(messageView({ bodies: two, defaultBody: 1 }));
    await settle();
    const tabs = screen.getAllByRole("tab");
    expect(tabs.map((t) => t.getAttribute("aria-selected"))).toEqual(["false", "true"]);
    expect(screen.getByRole("tablist", { name: "Body format" })).toBeTruthy();
    expect(screen.getByRole("tabpanel").getAttribute("aria-labelledby")).toBe("body-tab-1");
    expect(screen.getByTestId("body-text").textContent).toBe("Text body");
    screen.getByText("Shown as text converted from RTF — formatting is not preserved.");
    screen.getByText("n1");
    fireEvent.click(tabs[0]);
    screen.getByText("1 remote image was blocked to protect your privacy.");
    screen.getByTitle("Message body");
  });

  test.each([[-1], [5]])("defaultBody %d starts on the first body", async (defaultBody) => {
    mountPane(messageView({ bodies: [plain("first"), plain("second")], defaultBody }));
    await settle();
    expect(screen.getByTestId("body-text").textContent).toBe("first");
  });

  test("after a second tab, another item with one body shows its body", async () => {
    const { actions } = mountPane([
      messageView({ bodies: [plain("a"), plain("b")] }),
      messageView({ id: "1.6", bodies: [plain("only")] }),
    ]);
    await settle();
    fireEvent.click(screen.getAllByRole("tab")[1]);
    actions().selectMessage("1.6");
    await settle();
    expect(screen.queryByRole("tablist")).toBeNull();
    expect(screen.getByTestId("body-text").textContent).toBe("only");
  });

  test("no bodies: the no-text line, unless details are shown", async () => {
    const { actions } = mountPane([
      messageView({ bodies: [], defaultBody: -1 }),
      messageView({
        id: "1.6",
        bodies: [],
        defaultBody: -1,
        kind: "task",
        kindLabel: "Task",
        details: { type: "task", start: null, due: null, complete: true, percentComplete: null },
      }),
    ]);
    await settle();
    screen.getByText("This item has no message text.");
    actions().selectMessage("1.6");
    await settle();
    within(screen.getByRole("region", { name: "Task details" })).getByText("Yes");
    expect(screen.queryByText("This item has no message text.")).toBeNull();
  });

  test("a contact shows its details only", async () => {
    const details = { type: "contact", displayName: "Anna", company: null, jobTitle: null, emails: [], phones: [] };
    mountPane(messageView({ bodies: [], defaultBody: -1, details, kind: "contact", kindLabel: "Contact" }));
    await settle();
    expect(screen.queryByText("This item has no message text.")).toBeNull();
    expect(screen.queryByText("From")).toBeNull();
    within(screen.getByRole("region", { name: "Contact details" })).getByText("Anna");
    expect(screen.getByTestId("kind-chip").textContent).toBe("Contact");
  });

  test("recipients toggle; warnings; the subject heading names the article", async () => {
    mountPane(
      messageView({
        subject: "",
        to: ["A", "B", "C", "D"].map((n) => person(n)),
        warnings: ["Part of this item could not be read: x"],
      }),
    );
    await settle();
    expect(screen.getByRole("article", { name: "(no subject)" })).toBeTruthy();
    const toggle = screen.getByRole("button", { name: "Show all recipients (4)" });
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(toggle);
    screen.getByRole("button", { name: "Hide recipients" });
    within(screen.getByRole("list", { name: "Warnings" })).getByText("Part of this item could not be read: x");
  });

  test("attachments: buttons by kind, notes shown once, saves through the dialog", async () => {
    const attachments = [
      {
        index: 0,
        kind: "file",
        name: "a.pdf",
        suggestedFileName: "a.pdf",
        sizeBytes: 10,
        contentType: null,
        canSave: true,
        canOpen: false,
        note: "a.pdf",
      },
      {
        index: 1,
        kind: "embedded-message",
        name: "Fwd",
        suggestedFileName: "Report.EML",
        sizeBytes: null,
        contentType: null,
        canSave: true,
        canOpen: true,
        note: "kept",
      },
      {
        index: 2,
        kind: "missing",
        name: "gone.doc",
        suggestedFileName: "gone.doc",
        sizeBytes: null,
        contentType: null,
        canSave: false,
        canOpen: false,
        note: null,
      },
      {
        index: 3,
        kind: "embedded-message",
        name: null,
        suggestedFileName: "report.msg",
        sizeBytes: null,
        contentType: null,
        canSave: true,
        canOpen: false,
        note: null,
      },
    ];
    const pickSavePath = vi.fn(() => Promise.resolve(null));
    const { state } = mountPane(messageView({ attachments }), { overrides: { pickSavePath } });
    await settle();
    within(screen.getByRole("region", { name: "Attachments" })).getByText("Attachments (4)", { exact: false });
    const entries = screen.getAllByTestId("attachment");
    expect(entries.map((e) => e.getAttribute("data-kind"))).toEqual([
      "file",
      "embedded-message",
      "missing",
      "embedded-message",
    ]);
    expect(within(entries[0]).queryAllByText("a.pdf")).toHaveLength(1);
    within(entries[1]).getByText("kept");
    expect(within(entries[2]).queryByRole("button")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Save a.pdf" }));
    await settle();
    expect(pickSavePath).toHaveBeenLastCalledWith("a.pdf");
    fireEvent.click(screen.getByRole("button", { name: "Save attached message Fwd as EML" }));
    await settle();
    expect(pickSavePath).toHaveBeenLastCalledWith("Report.EML", expect.any(Array));
    fireEvent.click(screen.getByRole("button", { name: "Save attached message report.msg as EML" }));
    await settle();
    expect(pickSavePath).toHaveBeenLastCalledWith("report.msg.eml", [
      { name: "Email message (EML)", extensions: ["eml"] },
    ]);
    expect(state().toasts).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Open attached message Fwd" }));
    expect(state().embeddedPath).toEqual([1]);
  });

  test("an attached message two levels down, its error block and the way back", async () => {
    const error = {
      code: "ITEM_NOT_FOUND",
      title: "Item not found",
      message: "Gone.",
      hint: "Pick again.",
      sourceUnchanged: true,
    };
    const { state } = mountPane(error, { embeddedPath: [1, 0] });
    await settle();
    const alert = screen.getByRole("alert");
    within(alert).getByText("Item not found");
    within(alert).getByText("Gone.");
    expect(within(alert).queryByText("Pick again.")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "← Back to the containing message" }));
    expect(state().embeddedPath).toEqual([1]);
  });

  test("the level line of an attached message, and its way back", async () => {
    const { state } = mountPane(messageView({ embeddedPath: [1, 0] }), { embeddedPath: [1, 0] });
    await settle();
    within(screen.getByRole("navigation", { name: "Attached message" })).getByText("Attached message (level 2)");
    fireEvent.click(screen.getByRole("button", { name: "← Back to the containing message" }));
    expect(state().embeddedPath).toEqual([1]);
  });

  test("a top-level error offers no way back", async () => {
    mountPane({ code: "INTERNAL", title: "Something went wrong", message: "x", hint: "", sourceUnchanged: true });
    await settle();
    screen.getByRole("alert");
    expect(screen.queryByRole("button", { name: "← Back to the containing message" })).toBeNull();
  });

  test.each([
    ["Re: a/b", "Re_ a_b.eml"],
    ["...", "message.eml"],
    ["", "message.eml"],
    ["a\tb", "a_b.eml"],
    ["x".repeat(150), `${"x".repeat(100)}.eml`],
  ])("Export as EML… for the subject %j offers %j", async (subject, name) => {
    const pickSavePath = vi.fn(() => Promise.resolve(null));
    const { api } = mountPane(messageView({ subject }), { overrides: { pickSavePath } });
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Export as EML…" }));
    await settle();
    expect(pickSavePath).toHaveBeenCalledWith(name, [{ name: "Email message (EML)", extensions: ["eml"] }]);
    expect(api.exportMessageEml).not.toHaveBeenCalled();
  });
});
