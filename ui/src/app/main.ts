import "../styles.css";
import { createPanel } from "./panel";
import { startPanel } from "./startup";

startPanel(createPanel(document));
