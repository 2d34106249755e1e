import { renderAccountCard } from "../account/account-card";
import { phonesAccountChanged, readPhones, renderPhonesCard } from "../account/phones-card";
import { autoStartWorkbench } from "../home/workbench-start";
import type { Change } from "../runtime/changes";
import { renderPages, windowHidden } from "../runtime/pages";
import type { Panel } from "../runtime/panel";
import { keepPairing, pairAnew } from "../pairing/keep-pairing";
import { renderQrArea } from "../pairing/qr-area";
import { handOverDaemonSession } from "../session/rebinds";
import { renderFdaState } from "../settings/permission-gate";
import { renderDoctor } from "../workbench/doctor";
import { renderServices } from "../workbench/services-card";
import { syncServicesPoll } from "../workbench/services-poll";
import { renderAccount, renderAll, renderConnectionInfo, renderFirstPassword, renderStatus } from "./render";
import { pushTrayState } from "./tray-push";

// What follows each announced change of the view-model: first the redraw, then the effects, in
// this order. The writers (polls, flows, handlers) know none of it; drawing only draws, the
// effects here act (and announce what they change in turn).
const reactions: Record<Change, (p: Panel) => void> = {
  daemon: (p) => {
    draw(p, renderAll);
    pushTrayState(p);
    syncServicesPoll(p);
    void handOverDaemonSession(p);
    void keepPairing(p);
  },
  workbench: (p) => {
    draw(p, renderAll);
    pushTrayState(p);
    void autoStartWorkbench(p);
  },
  status: (p) => {
    draw(p, renderStatus);
    pushTrayState(p);
  },
  connectionInfo: (p) => draw(p, renderConnectionInfo),
  firstPassword: (p) => draw(p, renderFirstPassword),
  page: (p) => {
    draw(p, renderPages);
    syncServicesPoll(p);
  },
  fda: (p) => {
    draw(p, renderFdaState);
    draw(p, renderPages);
    syncServicesPoll(p);
  },
  // Another account's ticket goes before anything is drawn.
  account: (p) => {
    void pairAnew(p);
    draw(p, renderAccount);
    phonesAccountChanged(p);
  },
  accountCard: (p) => draw(p, renderAccountCard),
  pairing: (p) => draw(p, renderQrArea),
  doctor: (p) => draw(p, renderDoctor),
  services: (p) => draw(p, renderServices),
  phoneJoined: (p) => void readPhones(p),
  phones: (p) => draw(p, renderPhonesCard),
  appSettings: (p) => pushTrayState(p),
};

const owed = new WeakSet<Panel>();

// Nothing is drawn for a hidden window: the polls and the effects go on (the tray, the pairing and
// the daemon's binding to the account outlive the window). The next show draws everything once.
function draw(p: Panel, render: (p: Panel) => void): void {
  if (windowHidden(p)) {
    owed.add(p);
    return;
  }
  render(p);
}

export function installAfterChange(p: Panel): void {
  p.changes.subscribe((change) => reactions[change](p));
  p.el.pages.details.ownerDocument.addEventListener("visibilitychange", () => {
    if (windowHidden(p) || !owed.delete(p)) return;
    renderAll(p);
  });
}
