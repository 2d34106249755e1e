import * as texts from "../generated/texts";
import * as commands from "../generated/commands";
import { errorText } from "../runtime/bridge";
import type { Panel } from "../runtime/panel";
import { platformTexts } from "../runtime/platform";
import { singleFlight } from "../runtime/single-flight";
import { refreshWorkbench } from "./refresh";
import type { ScanReply } from "../model/records";
import { providerConsentNeeded } from "../model/provider-consent";

// The wider provider scan needs the system's consent on macOS, which lasts one boot. The panel
// asks by itself once per boot (the manager records the boot it was asked in); the button asks
// again. Where the system asks nothing, the scan runs just as often, without a word about consent.
// Every caller shares the one scan in flight.

const scanOnce = singleFlight(async (p: Panel): Promise<void> => {
  const asks = platformTexts().providerConsent;
  if (asks) p.showToast(texts.provider_scan_ask());
  try {
    const reply = await commands.console_scan<ScanReply | null>();
    if (asks) {
      p.showToast(
        reply?.granted === true ? texts.provider_scan_allowed() : texts.provider_scan_not_allowed(),
      );
    }
    await refreshWorkbench(p);
  } catch (reason) {
    p.showToast(errorText(reason));
  }
});

export function requestProviderScan(p: Panel, force = false): Promise<void> {
  const config = p.vm.workbenchConfig;
  if (!config || !providerConsentNeeded(config)) return Promise.resolve();
  const askedThisBoot = Boolean(config.bootUUID) && config.providerConsentAskedBoot === config.bootUUID;
  if (!force && askedThisBoot) return Promise.resolve();
  return scanOnce(p);
}
