// The page script's entry: the style sheet and the start of the page in the root element.
import { start } from "./startup.jsx";
import "./styles/page.css";

start(document.getElementById("root"));
