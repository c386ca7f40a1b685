import { describe, expect, test } from "vitest";
import { mergePage, mergeRange, missingPageStarts } from "../../src/state/paging.js";
import { viewKey } from "../../src/state/viewKey.js";

describe("mergeRange", () => {
  test.each([
    [
      [[0, 200]],
      [400, 600],
      [
        [0, 200],
        [400, 600],
      ],
    ],
    [[[0, 200]], [200, 400], [[0, 400]]],
    [
      [
        [0, 200],
        [400, 600],
      ],
      [150, 450],
      [[0, 600]],
    ],
    [
      [[400, 600]],
      [0, 10],
      [
        [0, 10],
        [400, 600],
      ],
    ],
    [[], [0, 0], []],
  ])("%j with %j", (ranges, range, expected) => {
    expect(mergeRange(ranges, range)).toEqual(expected);
  });

  test("an empty range changes nothing", () => {
    const ranges = [[0, 200]];
    expect(mergeRange(ranges, [5, 5])).toBe(ranges);
    expect(mergeRange(ranges, [9, 3])).toBe(ranges);
  });
});

describe("missingPageStarts", () => {
  test.each([
    ["no entry", null, 0, 200, [0]],
    ["no entry, a wider range", null, 150, 450, [0, 200, 400]],
    ["a partly loaded folder", { total: 450, loaded: [[0, 200]] }, 180, 281, [200]],
    ["an empty folder", { total: 0, loaded: [] }, 0, 200, []],
    ["the short last page counts as covered", { total: 450, loaded: [[0, 450]] }, 0, 1000, []],
    ["a negative start", null, -50, 10, [0]],
  ])("%s", (_name, entry, start, end, expected) => {
    expect(missingPageStarts(entry && { rows: {}, ...entry }, start, end)).toEqual(expected);
  });

  test("a huge range is cut to a bounded number of pages", () => {
    expect(missingPageStarts(null, 0, Number.POSITIVE_INFINITY).length).toBe(64);
  });
});

test("mergePage stores rows by index, takes the new total and joins the ranges", () => {
  const first = mergePage(null, { folderId: "f", total: 450, offset: 0, rows: ["r0", "r1"] });
  expect(first).toEqual({ total: 450, rows: { 0: "r0", 1: "r1" }, loaded: [[0, 2]] });
  const second = mergePage(first, { folderId: "f", total: 451, offset: 2, rows: ["r2"] });
  expect(second).toEqual({ total: 451, rows: { 0: "r0", 1: "r1", 2: "r2" }, loaded: [[0, 3]] });
  expect(first.rows).toEqual({ 0: "r0", 1: "r1" });
});

test("viewKey", () => {
  expect(viewKey("1.9", [])).toBe("1.9|");
  expect(viewKey("1.9", [0, 2])).toBe("1.9|0.2");
});
