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

export function wireTabs(p: Panel): void {
  for (const button of p.el.tabButtons) {
    button.addEventListener("click", () => {
      const tab = button.dataset.tab;
      if (isTabName(tab)) selectTab(p, tab);
    });
  }
}
