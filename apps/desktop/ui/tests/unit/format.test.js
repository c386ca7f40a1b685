import { describe, expect, test } from "vitest";
import {
  baseName,
  countText,
  findFolder,
  formatBytes,
  formatCount,
  formatDateTime,
  formatListDate,
  kindLabel,
  kindLabels,
  sanitizeFileName,
  wholePercent,
} from "../../src/format/index.js";
import { countLocale } from "../../src/format/numbers.js";

describe("formatBytes", () => {
  test.each([
    [null, ""],
    [undefined, ""],
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [10239, "10.0 KB"],
    [10240, "10 KB"],
    [1048575, "1024 KB"],
    [1048576, "1.0 MB"],
    [1024 ** 3 * 5, "5.0 GB"],
    [2048 * 1024 ** 4, "2048 TB"],
    [Number.NaN, ""],
  ])("%s gives %j", (n, text) => {
    expect(formatBytes(n)).toBe(text);
  });
});

test("formatCount groups digits", () => {
  expect(formatCount(1234)).toBe("1,234");
  expect(formatCount(0)).toBe("0");
});

describe("counts and percentages", () => {
  test.each([
    [0, "0 items"],
    [1, "1 item"],
    [2, "2 items"],
    [30000, "30,000 items"],
  ])("countText(%d) is %j", (n, text) => {
    expect(countText(n, "item", "items")).toBe(text);
  });

  // A C or POSIX default groups no digits; every other locale keeps its own grouping.
  test.each([
    ["en-US-u-va-posix", "en-US"],
    ["en-US-POSIX", "en-US"],
    ["C", "en-US"],
    ["c.UTF-8", "en-US"],
    ["POSIX", "en-US"],
    ["en-US", undefined],
    ["de-DE", undefined],
    ["ca", undefined],
    ["cs-CZ", undefined],
    [undefined, undefined],
  ])("countLocale(%j) is %j", (locale, chosen) => {
    expect(countLocale(locale)).toBe(chosen);
  });

  test.each([
    [29, 200, 15],
    [23, 40, 58],
    [3, 8, 38],
    [1, 3, 33],
    [8, 8, 100],
    [9, 8, 100],
    [5, 0, 0],
    [-1, 8, 0],
  ])("wholePercent(%d, %d) is %d: halves round up, never above 100", (part, total, percent) => {
    expect(wholePercent(part, total)).toBe(percent);
  });
});

describe("dates", () => {
  test("a text that is no date gives an empty text", () => {
    for (const text of [null, "", "yesterday", "2024-02-30T10:00:00Z", "2024-13-01T00:00:00Z", "9".repeat(5000)]) {
      expect(formatDateTime(text)).toBe("");
      expect(formatListDate(text)).toBe("");
    }
  });

  test("the service's form shows as medium date with short time", () => {
    const text = "2024-03-02T09:15:00Z";
    // The tests run in the en-US locale and in UTC (package.json).
    expect(formatDateTime(text)).toBe("Mar 2, 2024, 9:15 AM");
  });

  test("today shows the time, the same time yesterday the short date", () => {
    const now = new Date(2024, 5, 10, 15, 30, 0);
    const today = new Date(2024, 5, 10, 8, 5, 0);
    const yesterday = new Date(2024, 5, 9, 8, 5, 0);
    const asText = (d) => d.toISOString().replace(/\.\d{3}Z$/, "Z");
    expect(formatListDate(asText(today), now)).toBe("8:05 AM");
    expect(formatListDate(asText(yesterday), now)).toBe("6/9/24");
  });
});

describe("sanitizeFileName", () => {
  test.each([
    ["Re: a/b", "Re_ a_b"],
    ["...", "message"],
    ["\t", "_"],
    ["", "message"],
    ['<a>:"b"|c?*\\d', "_a___b__c___d"],
    ["  two\u00a0\u2003 words  ", "two words"],
    ["ends with dots . . .", "ends with dots"],
    ["line\nbreak", "line_break"],
  ])("%j gives %j", (text, name) => {
    expect(sanitizeFileName(text)).toBe(name);
  });

  test("the cut keeps 100 code points and comes last", () => {
    expect(sanitizeFileName(`${"a".repeat(99)} b`)).toBe(`${"a".repeat(99)} `);
    const emoji = "😀".repeat(120);
    expect(Array.from(sanitizeFileName(emoji))).toHaveLength(100);
  });

  test("a custom fallback and long hostile runs stay fast", () => {
    expect(sanitizeFileName(". .", "attachment")).toBe("attachment");
    const started = Date.now();
    sanitizeFileName(`${". ".repeat(200_000)}x`);
    expect(Date.now() - started).toBeLessThan(500);
  });
});

test("baseName", () => {
  expect(baseName("C:\\Users\\a\\Mail.pst")).toBe("Mail.pst");
  expect(baseName("/home/a/Mail.pst")).toBe("Mail.pst");
  expect(baseName("Mail.pst")).toBe("Mail.pst");
  expect(baseName("C:\\out\\")).toBe("");
});

describe("findFolder", () => {
  const tree = [
    { id: "1.1", children: [{ id: "1.2", children: [{ id: "dup", name: "deep", children: [] }] }] },
    { id: "dup", name: "second root", children: [] },
  ];
  test("depth first: a child's subtree before the next sibling", () => {
    expect(findFolder(tree, "dup").name).toBe("deep");
    expect(findFolder(tree, "1.2").id).toBe("1.2");
  });
  test("none for no id, an empty id and an unknown id", () => {
    expect(findFolder(tree, null)).toBeNull();
    expect(findFolder(tree, "")).toBeNull();
    expect(findFolder(tree, "9.9")).toBeNull();
  });
  test("a very deep tree needs no recursion", () => {
    let node = { id: "leaf", children: [] };
    for (let i = 0; i < 100_000; i += 1) node = { id: `n${i}`, children: [node] };
    expect(findFolder([node], "leaf").id).toBe("leaf");
  });
});

test("kind labels", () => {
  expect(kindLabels).toEqual({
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
  expect(kindLabel("__proto__")).toBe("Outlook item");
});
