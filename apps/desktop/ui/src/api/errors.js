// Every failure the page meets becomes one ApiError shape, so each view has a single form to show.

export const knownErrorCodes = Object.freeze([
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

const knownCodeSet = new Set(knownErrorCodes);

export const kFallbackTitle = "Something went wrong";
export const kFallbackMessage = "An unexpected error occurred.";
export const kFallbackHint = "Try again. If it keeps happening, restart the app.";

export function isApiError(value) {
  return (
    value !== null &&
    typeof value === "object" &&
    typeof value.code === "string" &&
    knownCodeSet.has(value.code) &&
    typeof value.message === "string"
  );
}

function nonEmptyText(value) {
  return typeof value === "string" && value !== "";
}

// Idempotent: a normalised error comes back equal to itself.
export function normalizeError(value) {
  if (isApiError(value)) {
    return {
      code: value.code,
      title: nonEmptyText(value.title) ? value.title : kFallbackTitle,
      message: value.message,
      hint: nonEmptyText(value.hint) ? value.hint : "",
      // Only an explicit false says the file may have changed; anything else keeps the promise.
      sourceUnchanged: typeof value.sourceUnchanged === "boolean" ? value.sourceUnchanged : true,
    };
  }
  let message = kFallbackMessage;
  if (value instanceof Error) {
    message = typeof value.message === "string" ? value.message : kFallbackMessage;
  } else if (typeof value === "string") {
    message = value;
  }
  return {
    code: "INTERNAL",
    title: kFallbackTitle,
    message,
    hint: kFallbackHint,
    sourceUnchanged: true,
  };
}
