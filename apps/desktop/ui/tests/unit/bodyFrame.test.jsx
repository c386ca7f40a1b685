import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { HtmlBodyFrame } from "../../src/views/HtmlBodyFrame.jsx";
import { frameDocument, frameWidth, kFramePolicy } from "../../src/views/frameDocument.js";

// jsdom does not load srcdoc documents: the test writes the body into the frame's document and
// sends the load event the browser would send.
function mountFrame(html, { scrollHeight = 0, scrollWidth = 0, clientWidth = 0 } = {}) {
  const onOpenExternal = vi.fn();
  render(<HtmlBodyFrame html={html} onOpenExternal={onOpenExternal} />);
  const frame = screen.getByTitle("Message body");
  const doc = frame.contentDocument;
  doc.body.innerHTML = html;
  vi.spyOn(doc.body, "scrollHeight", "get").mockImplementation(() => scrollHeight);
  vi.spyOn(doc.body, "scrollWidth", "get").mockImplementation(() => scrollWidth);
  vi.spyOn(doc.documentElement, "clientWidth", "get").mockImplementation(() => clientWidth);
  fireEvent.load(frame);
  return { frame, doc, onOpenExternal };
}

describe("body frame document", () => {
  test("the document carries its own policy, no referrer, and the body unchanged", () => {
    const html = '<p onclick="x()">Hi &amp; bye</p>';
    const text = frameDocument(html);
    expect(
      text.startsWith(
        '<!doctype html><html><head><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" content="',
      ),
    ).toBe(true);
    expect(text).toContain(`content="${kFramePolicy}"`);
    expect(text).toContain('<meta name="referrer" content="no-referrer"><base target="_self"><style>');
    expect(text.endsWith(`</style></head><body>${html}</body></html>`)).toBe(true);
    // An independent reader of the text: the browser's own parser.
    const parsed = new DOMParser().parseFromString(text, "text/html");
    expect(parsed.querySelector("meta[http-equiv]").getAttribute("content")).toBe(
      "default-src 'none'; img-src data: cid:; style-src 'unsafe-inline'; font-src data:; base-uri 'none'; form-action 'none'",
    );
    expect(parsed.querySelectorAll("script")).toHaveLength(0);
    expect(parsed.querySelector("style").textContent.split("\n")).toHaveLength(6);
  });

  test("the frame is sandboxed without scripts and starts 200 px high", () => {
    render(<HtmlBodyFrame html="<p>x</p>" onOpenExternal={() => {}} />);
    const frame = screen.getByTitle("Message body");
    expect(frame.getAttribute("sandbox")).toBe("allow-same-origin");
    expect(frame.getAttribute("referrerpolicy")).toBe("no-referrer");
    expect(frame.style.height).toBe("200px");
    // The frame's document, read by the browser's own parser: the body as given, under the policy.
    const shown = new DOMParser().parseFromString(frame.getAttribute("srcdoc"), "text/html");
    expect(shown.body.innerHTML).toBe("<p>x</p>");
    expect(shown.querySelector('meta[http-equiv="Content-Security-Policy"]').getAttribute("content")).toBe(
      kFramePolicy,
    );
  });
});

describe("links and forms in the frame", () => {
  test.each([
    [
      "an https link in capitals with spaces",
      '<a href="  HTTPS://Example.com/x  ">go</a>',
      "HTTPS://Example.com/x",
      "This link opens in your web browser. Check the address before continuing:",
    ],
    [
      "a mail link in capitals",
      '<a href="MAILTO:anna@example.com"><b>mail</b></a>',
      "MAILTO:anna@example.com",
      "This link opens your email program. Check the address before continuing:",
    ],
    [
      "an http link on an area",
      '<map><area href="http://a.example/" shape="rect"></map>',
      "http://a.example/",
      "This link opens in your web browser. Check the address before continuing:",
    ],
  ])("%s asks first", (_name, html, url, text) => {
    const { doc, onOpenExternal } = mountFrame(html);
    const target = doc.querySelector("b, a, area");
    let event;
    act(() => {
      event = new MouseEvent("click", { bubbles: true, cancelable: true });
      target.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
    const dialog = screen.getByRole("alertdialog", { name: "You are leaving the app" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(screen.getByTestId("leave-url").textContent).toBe(url);
    screen.getByText(text);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Stay here" }));
    fireEvent.click(screen.getByRole("button", { name: "Open in browser" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(onOpenExternal).toHaveBeenCalledWith(url);
  });

  test.each([
    ["another scheme", '<a href="javascript:alert(1)">x</a>'],
    ["a fragment", '<a href="#top">x</a>'],
    ["a relative link", '<a href="page.html">x</a>'],
    ["an empty href", '<a href="">x</a>'],
    ["an anchor without href", "<a>x</a>"],
  ])("a link to %s is swallowed without a dialog", (_name, html) => {
    const { doc } = mountFrame(html);
    let event;
    act(() => {
      event = new MouseEvent("click", { bubbles: true, cancelable: true });
      doc.querySelector("a").dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  test("a middle click is a click; a click beside links is left alone; forms never submit", () => {
    const { doc } = mountFrame('<p id="p">text</p><a href="https://x.example/">x</a><form><button>go</button></form>');
    const plain = new MouseEvent("click", { bubbles: true, cancelable: true });
    doc.getElementById("p").dispatchEvent(plain);
    expect(plain.defaultPrevented).toBe(false);
    const submit = new Event("submit", { bubbles: true, cancelable: true });
    doc.querySelector("form").dispatchEvent(submit);
    expect(submit.defaultPrevented).toBe(true);
    act(() => {
      doc.querySelector("a").dispatchEvent(new MouseEvent("auxclick", { bubbles: true, cancelable: true, button: 1 }));
    });
    screen.getByRole("alertdialog");
  });

  test("Tab and Shift+Tab stay between the dialog's two buttons", () => {
    const { doc } = mountFrame('<a href="https://x.example/">x</a>');
    act(() => {
      doc.querySelector("a").dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    });
    const names = [];
    for (const shiftKey of [false, false, true, true]) {
      fireEvent.keyDown(document.activeElement, { key: "Tab", shiftKey });
      names.push(document.activeElement.textContent);
    }
    // Shift+Tab as WebKitGTK reports it.
    fireEvent.keyDown(document.activeElement, { key: "Unidentified", code: "Tab", keyCode: 9, shiftKey: true });
    names.push(document.activeElement.textContent);
    expect(names).toEqual(["Open in browser", "Stay here", "Open in browser", "Stay here", "Open in browser"]);
  });

  test("Esc and Stay here close the dialog; Esc reaches nothing else; a click beside the box keeps it", () => {
    const { doc, onOpenExternal } = mountFrame('<a href="https://x.example/">x</a>');
    const others = vi.fn();
    window.addEventListener("keydown", others);
    const open = () =>
      act(() => {
        doc.querySelector("a").dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
      });
    open();
    fireEvent.click(document.querySelector(".leave-backdrop"));
    screen.getByRole("alertdialog");
    fireEvent.keyDown(document.activeElement, { key: "Escape" });
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(others).not.toHaveBeenCalled();
    open();
    fireEvent.click(screen.getByRole("button", { name: "Stay here" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(onOpenExternal).not.toHaveBeenCalled();
    window.removeEventListener("keydown", others);
  });
});

describe("frame height", () => {
  test.each([
    [0, "200px"],
    [640, "642px"],
    [250_000, "200000px"],
  ])("a body measuring %d px gives %s", (measure, height) => {
    const { frame } = mountFrame("<p>x</p>", { scrollHeight: measure });
    expect(frame.style.height).toBe(height);
  });

  // The frame's viewport is 243 px wide, as in the reading pane at the window's smallest size.
  test.each([
    ["no wider than the frame", 243, ""],
    ["unknown", 0, ""],
    ["632 px wide", 632, "634px"],
    ["wider than any screen", 1_000_000, "20000px"],
  ])("content %s: the frame's width is %j", (_name, scrollWidth, width) => {
    const { frame } = mountFrame("<p>x</p>", { scrollHeight: 100, scrollWidth, clientWidth: 243 });
    expect(frame.style.width).toBe(width);
    expect(frame.style.height).toBe("102px");
    expect(frame.parentElement.className).toBe("body-frame-scroll");
  });

  test.each([
    [600, 240, null, 602],
    [600, 600, null, null],
    [500, 240, 602, 602],
    [0, 240, 602, 602],
    [700, 0, null, null],
  ])("frameWidth(%d, %d, %j) is %j", (measure, viewport, current, width) => {
    expect(frameWidth(measure, viewport, current)).toBe(width);
  });

  test("an image that loads after the first measure makes the frame grow; wiring is undone on reload", () => {
    let measure = 300;
    const { frame, doc } = mountFrame('<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=">');
    vi.spyOn(doc.body, "scrollHeight", "get").mockImplementation(() => measure);
    fireEvent.load(frame);
    expect(frame.style.height).toBe("302px");
    measure = 900;
    act(() => {
      doc.querySelector("img").dispatchEvent(new Event("load"));
    });
    expect(frame.style.height).toBe("902px");
    const removed = vi.spyOn(doc, "removeEventListener");
    fireEvent.load(frame);
    expect(removed.mock.calls.map((call) => call[0]).sort()).toEqual(["auxclick", "click", "submit"]);
  });
});
