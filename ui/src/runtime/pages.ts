import { setText, setVisible } from "./elements";
import { isLocked, permStateText } from "../model/fda";
import type { Panel } from "./panel";
import { platformTexts } from "./platform";
import type { TabName } from "./state";

// WebKit hides the document with the main window.
export function windowHidden(p: Panel): boolean {
  return p.el.pages.details.ownerDocument.visibilityState === "hidden";
}

// Where Full Disk Access exists, the panel locks onto the permission page without it; a
// platform without that gate (Linux) never locks.
export function permissionLocked(p: Panel): boolean {
  return platformTexts().fda && isLocked(p.vm.fdaState);
}

// Exactly one page shows at a time: the chosen tab's, or the permission page once a probe left
// the panel locked.
export function shownPage(p: Panel): TabName | "permission" {
  return p.vm.fdaProbed && permissionLocked(p) ? "permission" : p.vm.activeTab;
}

// Locked, the permission page shows with the tab bar hidden.
export function renderPages(p: Panel): void {
  const { el } = p;
  const page = shownPage(p);
  setVisible(el.tabs, page !== "permission");
  for (const [name, element] of Object.entries(el.pages)) setVisible(element, name === page);
  for (const button of el.tabButtons) {
    const selected = button.dataset.tab === p.vm.activeTab;
    button.classList.toggle("active", selected);
    if (button.getAttribute("aria-selected") !== String(selected)) button.setAttribute("aria-selected", String(selected));
    // Roving focus: only the chosen tab is in the Tab order.
    const tabIndex = selected ? 0 : -1;
    if (button.tabIndex !== tabIndex) button.tabIndex = tabIndex;
  }
  if (page === "permission") setText(el.permState, permStateText(p.vm.fdaState));
}
