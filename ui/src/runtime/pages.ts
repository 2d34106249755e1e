import { setText, setVisible } from "./elements";
import { isLocked, permStateText } from "../model/fda";
import type { Panel } from "./panel";
import { platformTexts } from "./platform";
import type { TabName } from "./state";

// Exactly one page shows at a time: a tab's page or the permission lock.
export function showPage(p: Panel, page: TabName | "permission"): void {
  for (const [name, element] of Object.entries(p.el.pages)) setVisible(element, name === page);
  p.changes.announce("page");
}

// WebKit hides the document with the main window.
export function windowHidden(p: Panel): boolean {
  return p.el.pages.details.ownerDocument.visibilityState === "hidden";
}

// Where Full Disk Access exists, the panel locks onto the permission page without it; a
// platform without that gate (Linux) never locks.
export function permissionLocked(p: Panel): boolean {
  return platformTexts().fullDiskAccess && isLocked(p.vm.fdaState);
}

// Locked, the permission page shows with the tab bar hidden.
export function applyPageGate(p: Panel): void {
  const locked = permissionLocked(p);
  setVisible(p.el.tabs, !locked);
  showPage(p, locked ? "permission" : p.vm.activeTab);
  if (locked) setText(p.el.permState, permStateText(p.vm.fdaState));
}
