import * as commands from "../generated/commands";
import type { Panel } from "../runtime/panel";
import { refreshWorkbench } from "../polls/refresh";
import { accountTelemetryOptIn } from "../session/account-telemetry";

// The workbench follows the account's telemetry choice. Silent: an account without a choice, or any failure, leaves the workbench as it is.
export async function syncTelemetryFromAccount(p: Panel): Promise<void> {
  const account = await accountTelemetryOptIn().catch(() => null);
  if (account === null) return;
  if (!p.vm.workbenchConfig) await refreshWorkbench(p);
  const config = p.vm.workbenchConfig;
  if (config && Boolean(config.telemetryOptIn) !== account) {
    try {
      await commands.console_set_telemetry({ enabled: account });
      await refreshWorkbench(p);
    } catch {
      // The workbench keeps its setting.
    }
    return;
  }
  p.el.telemetryToggle.checked = account;
}
