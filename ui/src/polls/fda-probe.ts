import * as texts from "../generated/texts";
import * as commands from "../generated/commands";
import { errorText } from "../runtime/bridge";
import { fdaStateFrom, manualProbeToast } from "../model/fda";
import type { FdaProbeReply } from "../model/records";
import type { Panel } from "../runtime/panel";
import { singleFlight } from "../runtime/single-flight";
import { present } from "../model/present";

// Asks the app whether the panel has Full Disk Access; only a probe the user asked for says how it went.
async function runProbe(p: Panel, manual: boolean): Promise<void> {
  let detail: string | undefined;
  try {
    const reply = await commands.probe_full_disk_access<FdaProbeReply | null>();
    p.vm.fdaState = fdaStateFrom(reply?.fda);
    detail = present(reply?.detail) ?? undefined;
    if (manual) p.showToast(manualProbeToast(p.vm.fdaState, detail));
  } catch (reason) {
    p.vm.fdaState = "unknown";
    detail = errorText(reason);
    if (manual) p.showToast(texts.fda_check_failed({ error: detail }));
  }
  p.vm.fdaProbed = true;
  p.vm.fdaDetail = detail;
  p.changes.announce("fda");
}

// Callers share the probe in flight; the flag of the caller that started it applies.
export const probeFda = singleFlight(runProbe);
