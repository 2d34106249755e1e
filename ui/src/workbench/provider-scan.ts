import * as texts from "../generated/texts";
import { requestProviderScan } from "../polls/provider-scan";
import { refreshWorkbench } from "../polls/refresh";
import { withBusyButton } from "../runtime/busy-button";
import type { Panel } from "../runtime/panel";

// The card's button asks for the wider provider scan again, even within the boot it was asked in.
export async function askForProviderScan(p: Panel): Promise<void> {
  await withBusyButton(p.el.providerAuthBtn, () => requestProviderScan(p, true), {
    running: texts.provider_scan_waiting(),
    idle: texts.provider_scan_button(),
  });
  await refreshWorkbench(p);
}
