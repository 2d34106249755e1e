import { setVisible } from "./elements";
import type { Panel } from "./panel";
import type { TabName } from "./state";
import { syncServicesPoll } from "../workbench/services-poll";

// Exactly one page shows at a time: a tab's page or the permission lock.
export function showPage(p: Panel, page: TabName | "permission"): void {
  for (const [name, element] of Object.entries(p.el.pages)) setVisible(element, name === page);
  syncServicesPoll(p);
}
