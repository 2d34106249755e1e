import { invoke } from "../runtime/bridge";
import type { Panel } from "../runtime/panel";
import { refreshWorkbench } from "../polls/refresh";
import { backendClient } from "../session/backend-client";
import { storedSession } from "../session/panel-session";

// The telemetry choice travels with the account (its user metadata), and the workbench follows it.

export async function accountTelemetryOptIn(): Promise<boolean | null> {
  const value = (await storedSession())?.user?.user_metadata?.telemetry_opt_in;
  return typeof value === "boolean" ? value : null;
}

export async function saveAccountTelemetryOptIn(value: boolean): Promise<void> {
  const { error } = await backendClient().auth.updateUser({ data: { telemetry_opt_in: value } });
  if (error) throw new Error(error.message);
}

// Silent: an account without a choice, or any failure, leaves the workbench as it is.
export async function syncTelemetryFromAccount(p: Panel): Promise<void> {
  const account = await accountTelemetryOptIn().catch(() => null);
  if (account === null) return;
  if (!p.vm.workbenchConfig) await refreshWorkbench(p);
  const config = p.vm.workbenchConfig;
  if (config && Boolean(config.telemetryOptIn) !== account) {
    try {
      await invoke("console_set_telemetry", { enabled: account });
      await refreshWorkbench(p);
    } catch {
      // The workbench keeps its setting.
    }
    return;
  }
  p.el.telemetryToggle.checked = account;
}
