// Start-up: choose the PageApi, then render. Nothing renders before the API is ready; when the
// shell's API module cannot be loaded, the window says why instead of staying empty.
import { createRoot } from "react-dom/client";
import { chooseApi } from "./api/chooseApi.js";
import { App } from "./ui/App.jsx";
import { FailureScreen } from "./ui/ErrorBoundary.jsx";

function reasonOf(failure) {
  if (failure instanceof Error && failure.message !== "") return failure.message;
  if (typeof failure === "string" && failure !== "") return failure;
  return "The page's connection to the app could not be set up.";
}

export async function start(rootElement, choose = chooseApi) {
  const root = createRoot(rootElement);
  try {
    const api = await choose();
    root.render(<App api={api} />);
  } catch (failure) {
    console.error("The window could not be displayed:", failure);
    root.render(<FailureScreen message={reasonOf(failure)} />);
  }
  return root;
}
