// Texts made fit to be file names, and the file name part of a path.

const kMaxFileNameCodePoints = 100;
// Characters that no file system of the target takes in a name, and the C0 controls.
// eslint-disable-next-line no-control-regex -- the control characters are what this class is for.
const kForbidden = /[<>:"/\\|?*\u0000-\u001f]/g;
const kWhiteSpaceRun = /[ \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]+/g;

// Index just past the last character that is not in `chars`; loops instead of an anchored regular
// expression, whose backtracking would be quadratic on long runs.
function endWithout(text, chars) {
  let end = text.length;
  while (end > 0 && chars.includes(text[end - 1])) end -= 1;
  return end;
}

function firstCodePoints(text, limit) {
  let count = 0;
  let end = 0;
  for (const character of text) {
    if (count === limit) return text.slice(0, end);
    count += 1;
    end += character.length;
  }
  return text;
}

export function sanitizeFileName(text, fallback = "message") {
  const source = typeof text === "string" ? text : "";
  // Every white space run is one blank from here on, so the ends need only blanks trimmed.
  let name = source.replace(kForbidden, "_").replace(kWhiteSpaceRun, " ");
  let start = 0;
  while (start < name.length && name[start] === " ") start += 1;
  name = name.slice(start, endWithout(name, " "));
  name = name.slice(0, endWithout(name, ". "));
  // The cut comes last and counts code points, so a pair of surrogates counts once.
  name = firstCodePoints(name, kMaxFileNameCodePoints);
  return name === "" ? fallback : name;
}

export function baseName(path) {
  if (typeof path !== "string") return "";
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut < 0 ? path : path.slice(cut + 1);
}
