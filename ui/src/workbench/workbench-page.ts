import type { Panel } from "../runtime/panel";
import { runDoctor, runDoctorOnFirstVisit } from "./doctor";
import { askForProviderScan } from "./provider-scan";
import { refreshServices } from "./services";
import { syncServicesPoll } from "./services-poll";

// The page "工作台": its buttons, and what choosing its tab does.

export function wireWorkbenchPage(p: Panel): void {
  p.el.svcRefresh.addEventListener("click", () => void refreshServices(p));
  p.el.providerAuthBtn.addEventListener("click", () => void askForProviderScan(p));
  p.el.doctorBtn.addEventListener("click", () => void runDoctor(p));
  p.el.pages.details.ownerDocument.addEventListener("visibilitychange", () => syncServicesPoll(p));
}

export function workbenchTabChosen(p: Panel): void {
  runDoctorOnFirstVisit(p);
  void refreshServices(p);
}
