import { describe, expect, test } from "vitest";
import { knownErrorCodes, normalizeError } from "../../src/api/errors.js";

const internal = (message) => ({
  code: "INTERNAL",
  title: "Something went wrong",
  message,
  hint: "Try again. If it keeps happening, restart the app.",
  sourceUnchanged: true,
});

describe("normalizeError", () => {
  test.each([
    [
      "a known code without title, hint or flag",
      { code: "NOT_A_PST", message: "“a” is not a PST file." },
      {
        code: "NOT_A_PST",
        title: "Something went wrong",
        message: "“a” is not a PST file.",
        hint: "",
        sourceUnchanged: true,
      },
    ],
    [
      "an explicit false flag",
      { code: "IO", title: "The file could not be read", message: "m", hint: "h", sourceUnchanged: false },
      { code: "IO", title: "The file could not be read", message: "m", hint: "h", sourceUnchanged: false },
    ],
    [
      "an empty title",
      { code: "IO", title: "", message: "m", hint: "h", sourceUnchanged: true },
      { code: "IO", title: "Something went wrong", message: "m", hint: "h", sourceUnchanged: true },
    ],
    [
      "a null flag",
      { code: "IO", title: "t", message: "m", hint: "h", sourceUnchanged: null },
      { code: "IO", title: "t", message: "m", hint: "h", sourceUnchanged: true },
    ],
    ["an unknown code", { code: "NOPE", message: "kept?" }, internal("An unexpected error occurred.")],
    ["a code that is not a string", { code: 7, message: "m" }, internal("An unexpected error occurred.")],
    ["a message that is not a string", { code: "IO", message: 7 }, internal("An unexpected error occurred.")],
    [
      "a plain string refusal",
      "invalid args `path` for command `open_archive`",
      internal("invalid args `path` for command `open_archive`"),
    ],
    ["an error of the page", new TypeError("x is not a function"), internal("x is not a function")],
    ["null", null, internal("An unexpected error occurred.")],
    ["undefined", undefined, internal("An unexpected error occurred.")],
    ["a number", 42, internal("An unexpected error occurred.")],
  ])("%s", (_name, value, expected) => {
    expect(normalizeError(value)).toEqual(expected);
  });

  test("normalising twice changes nothing", () => {
    const samples = [{ code: "NOT_FOUND", message: "m" }, "text", new Error("boom"), { nonsense: true }];
    for (const sample of samples) {
      const once = normalizeError(sample);
      expect(normalizeError(once)).toEqual(once);
    }
  });

  test("every code of the catalogue is known", () => {
    expect(knownErrorCodes).toEqual([
      "NOT_FOUND",
      "NOT_A_PST",
      "ANSI_UNSUPPORTED",
      "OST_NOT_SUPPORTED",
      "HEADER_TRUNCATED",
      "UNKNOWN_VERSION",
      "IO",
      "NO_ARCHIVE_OPEN",
      "ITEM_NOT_FOUND",
      "ATTACHMENT_NOT_SAVABLE",
      "DESTINATION_INVALID",
      "INVALID_QUERY",
      "INTERNAL",
    ]);
    for (const code of knownErrorCodes) expect(normalizeError({ code, message: "m" }).code).toBe(code);
  });
});
