import "../styles.css";
import { createPanel } from "../runtime/panel";
import { installAfterChange } from "./after-change";
import { startPanel } from "./startup";

const panel = createPanel(document);
installAfterChange(panel);
startPanel(panel);
