import { phonesAccountChanged, readPhones, renderPhonesCard } from "../account/phones-card";
import { autoStartWorkbench } from "../home/workbench-start";
import type { Change } from "../runtime/changes";
import { windowHidden } from "../runtime/pages";
import type { Panel } from "../runtime/panel";
import { syncServicesPoll } from "../workbench/services-poll";
import {
  pushTrayState,
  renderAll,
  renderConnectionInfo,
  renderFirstPassword,
  renderStatus,
  renderUnseen,
} from "./render";

// What follows each announced change of the view-model: first the redraw, then the effects, in
// this order. The writers (polls, flows, handlers) know none of it.
const reactions: Record<Change, (p: Panel) => void> = {
  daemon: (p) => {
    draw(p, renderAll, renderUnseen);
    syncServicesPoll(p);
  },
  workbench: (p) => {
    draw(p, renderAll, renderUnseen);
    void autoStartWorkbench(p);
  },
  status: (p) => draw(p, renderStatus, pushTrayState),
  connectionInfo: (p) => draw(p, renderConnectionInfo),
  firstPassword: (p) => draw(p, renderFirstPassword),
  page: syncServicesPoll,
  account: phonesAccountChanged,
  phoneJoined: (p) => void readPhones(p),
  phones: (p) => draw(p, renderPhonesCard),
};

const owed = new WeakSet<Panel>();

// Nothing is drawn for a hidden window: the polls go on and `unseen` keeps current what outlives
// the window (the tray, the QR area). The next show draws everything once.
function draw(p: Panel, render: (p: Panel) => void, unseen?: (p: Panel) => void): void {
  if (windowHidden(p)) {
    owed.add(p);
    unseen?.(p);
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
