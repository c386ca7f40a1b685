import { act, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { chooseApi, hasShellIpc } from "../../src/api/chooseApi.js";
import { createSampleBackend } from "../../src/api/sampleBackend.js";
import { createPageApi } from "../../src/api/shellApi.js";
import { start } from "../../src/startup.jsx";

const ipc = { invoke: () => Promise.resolve(null), listen: () => Promise.resolve(() => {}) };

describe("chooseApi", () => {
  test("without the shell's object the sample backend serves, with every key of the shell's API", async () => {
    expect(hasShellIpc({})).toBe(false);
    expect(hasShellIpc({ quillmere: { invoke: 1 } })).toBe(false);
    const loadModule = vi.fn();
    const api = await chooseApi({ win: {}, loadModule });
    expect(loadModule).not.toHaveBeenCalled();
    expect(Object.keys(api)).toEqual(Object.keys(createPageApi(ipc)));
  });

  test("with the shell's object the API module is loaded and used", async () => {
    const loadModule = vi.fn(() => Promise.resolve({ createPageApi }));
    const api = await chooseApi({ win: { quillmere: ipc }, loadModule });
    expect(loadModule).toHaveBeenCalledTimes(1);
    expect(Object.keys(api)).toEqual(Object.keys(createPageApi(ipc)));
  });

  test("a module that cannot be loaded, or exports nothing usable, is a failure with a reason", async () => {
    await expect(
      chooseApi({
        win: { quillmere: ipc },
        loadModule: () => Promise.reject(new TypeError("Failed to fetch dynamically imported module")),
      }),
    ).rejects.toThrow("Failed to fetch");
    await expect(chooseApi({ win: { quillmere: ipc }, loadModule: () => Promise.resolve({}) })).rejects.toThrow();
  });
});

describe("start", () => {
  test("a failed API load shows the failure screen with the reason, not an empty window", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const element = document.body.appendChild(document.createElement("div"));
    let root;
    await act(async () => {
      root = await start(element, () => Promise.reject(new Error("the API module is missing")));
    });
    screen.getByRole("alert", { name: "Something went wrong" });
    screen.getByText("the API module is missing");
    screen.getByRole("button", { name: "Reload the window" });
    act(() => root.unmount());
    element.remove();
  });

  test("nothing renders before the API is ready, then the welcome screen", async () => {
    const element = document.body.appendChild(document.createElement("div"));
    let release;
    const ready = new Promise((resolve) => {
      release = resolve;
    });
    let started;
    await act(async () => {
      started = start(element, () => ready);
    });
    expect(element.childElementCount).toBe(0);
    await act(async () => {
      release(createSampleBackend({ win: null }));
      await started;
    });
    screen.getByRole("button", { name: "Choose PST file…" });
    act(() => {
      started.then((root) => root.unmount());
    });
    element.remove();
  });
});
