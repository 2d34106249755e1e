import { autoStartWorkbench } from "../home/workbench-start";
import type { Change } from "../runtime/changes";
import type { Panel } from "../runtime/panel";
import { syncServicesPoll } from "../workbench/services-poll";
import { renderAll, renderConnectionInfo, renderFirstPassword, renderStatus } from "./render";

// What follows each announced change of the view-model: first the redraw, then the effects, in
// this order. The writers (polls, flows, handlers) know none of it.
const reactions: Record<Change, (p: Panel) => void> = {
  daemon: (p) => {
    renderAll(p);
    syncServicesPoll(p);
  },
  workbench: (p) => {
    renderAll(p);
    void autoStartWorkbench(p);
  },
  status: renderStatus,
  connectionInfo: renderConnectionInfo,
  firstPassword: renderFirstPassword,
  page: syncServicesPoll,
};

export function installAfterChange(p: Panel): void {
  p.changes.subscribe((change) => reactions[change](p));
}
