// Build and unit-test configuration of the page.
//
// The output must be byte-for-byte the same from one build to the next, because the shell embeds
// the files and the page's security policy admits the scripts by their hashes: no source maps, no
// build time or random names in the output, and content hashes for the file names.
import { defineConfig } from "vite";

export default defineConfig({
  base: "/",
  // JSX through esbuild's automatic runtime (react/jsx-runtime); the page needs no fast refresh,
  // so no React plugin.
  esbuild: { jsx: "automatic", jsxImportSource: "react" },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    target: "es2022",
    // The webview knows module preloading; the polyfill would only grow the page script.
    modulePreload: { polyfill: false },
    // Tiny assets stay files: an inlined "data:" script would not be admitted by the policy.
    assetsInlineLimit: 0,
    reportCompressedSize: false,
  },
  test: {
    environment: "jsdom",
    include: ["tests/unit/**/*.test.{js,jsx}"],
    setupFiles: ["tests/unit/setup.js"],
    restoreMocks: true,
    // Every test has a limit, set for a loaded machine: jsdom renders of the open screen take a
    // few hundred milliseconds alone and many times that beside a parallel build.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
