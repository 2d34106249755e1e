import { readPhones } from "../account/phones-card";
import type { Panel } from "../runtime/panel";
import { loadAppSettings } from "../settings/settings-page";
import type { TabName } from "../runtime/state";
import { workbenchTabChosen } from "../workbench/workbench-page";

function isTabName(value: string | undefined): value is TabName {
  return value === "home" || value === "details" || value === "settings";
}

export function selectTab(p: Panel, tab: TabName): void {
  p.vm.activeTab = tab;
  p.changes.announce("page");
  if (tab === "settings") {
    void loadAppSettings(p);
    void readPhones(p);
  }
  if (tab === "details") workbenchTabChosen(p);
}

// The tab a key moves to from the tab at `index` among `count`, or null for other keys.
export function tabIndexAfterKey(key: string, index: number, count: number): number | null {
  if (key === "ArrowRight") return (index + 1) % count;
  if (key === "ArrowLeft") return (index - 1 + count) % count;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  return null;
}

function choose(p: Panel, button: HTMLButtonElement): void {
  const tab = button.dataset.tab;
  if (isTabName(tab)) selectTab(p, tab);
}

// The tabs pattern: a click or a key chooses a tab; the arrows, Home and End move the focus
// along the bar and choose the tab they land on (only the chosen tab is in the Tab order).
export function wireTabs(p: Panel): void {
  const buttons = p.el.tabButtons;
  buttons.forEach((button, index) => {
    button.addEventListener("click", () => choose(p, button));
    button.addEventListener("keydown", (event) => {
      const next = tabIndexAfterKey(event.key, index, buttons.length);
      if (next === null) return;
      event.preventDefault();
      buttons[next].focus();
      choose(p, buttons[next]);
    });
  });
}
