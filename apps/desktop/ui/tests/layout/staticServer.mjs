// A loopback server for the built page, sending the page's security policy with the HTML, so the
// layout test runs the page under the same rules as the desktop window.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";

export const pagePolicy = [
  "base-uri 'none'",
  "connect-src 'self'",
  "default-src 'self'",
  "font-src 'self' data:",
  "form-action 'none'",
  "frame-src 'self'",
  "img-src 'self' data:",
  "object-src 'none'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
].join("; ");

const kTypes = { ".html": "text/html", ".css": "text/css", ".js": "text/javascript" };

export async function serveFolder(root) {
  const server = createServer(async (request, response) => {
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    let path = decodeURIComponent(url.pathname);
    if (path === "/" || path === "") path = "/index.html";
    const file = normalize(join(root, path));
    if (!file.startsWith(root + sep)) {
      response.writeHead(404).end();
      return;
    }
    try {
      // Like the shell's asset server: a path that names no file gets the page shell.
      const body = await readFile(file).catch(() => readFile(join(root, "index.html")));
      const type =
        body.subarray(0, 15).toString() === "<!doctype html>"
          ? "text/html"
          : (kTypes[extname(file)] ?? "application/octet-stream");
      const headers = { "content-type": type };
      if (type === "text/html") headers["content-security-policy"] = pagePolicy;
      response.writeHead(200, headers).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((resolve) => server.close(resolve)) };
}
