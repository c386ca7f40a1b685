// Builds the page into a folder of the git-ignored build area, as the shell's build would.
import { build } from "vite";
import { createHash } from "node:crypto";
import { readdir, readFile } from "node:fs/promises";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";

export const uiRoot = fileURLToPath(new URL("../../", import.meta.url));
export const buildArea = join(uiRoot, "build");

export async function buildPage(outName) {
  const outDir = join(buildArea, outName);
  await build({ root: uiRoot, logLevel: "silent", build: { outDir, emptyOutDir: true } });
  return outDir;
}

// Every file of a folder with the SHA-256 of its bytes, by relative path.
export async function digestFolder(folder) {
  const result = {};
  const walk = async (dir) => {
    for (const entry of await readdir(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) await walk(path);
      else
        result[relative(folder, path)] = createHash("sha256")
          .update(await readFile(path))
          .digest("hex");
    }
  };
  await walk(folder);
  return result;
}
