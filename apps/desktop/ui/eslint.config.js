// Lint rules of the page: JavaScript's recommended rules, React's (for the automatic JSX runtime)
// and the rules of hooks. `npm run lint` fails on any warning, so the hooks' dependency warnings
// count as errors too.
import js from "@eslint/js";
import react from "eslint-plugin-react";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";

export default [
  { ignores: ["dist/", "build/", "node_modules/"] },
  js.configs.recommended,
  react.configs.flat.recommended,
  react.configs.flat["jsx-runtime"],
  reactHooks.configs.flat.recommended,
  {
    files: ["**/*.{js,jsx,mjs}"],
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: "module",
      globals: globals.browser,
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    settings: { react: { version: "19" } },
    rules: {
      // The page has no prop types; its inputs are checked where replies enter (src/api/).
      "react/prop-types": "off",
    },
  },
  {
    // The layout tests, the build configuration and this file run in Node.
    files: ["tests/layout/**", "*.config.js"],
    languageOptions: { globals: globals.node },
  },
];
