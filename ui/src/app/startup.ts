import { wireAccount } from "../account/account-forms";
import { wirePhonesSignOut } from "../account/phones-signout";
import { startSessionKeepAlive } from "../session/keep-alive";
import { restoreAccount } from "../session/account-owner";
import { adoptPreviousPanelSession } from "../session/previous-session";
import { syncTelemetryFromAccount } from "../account/telemetry";
import { connectIfOff } from "../home/auto-connect";
import { wireHome } from "../home/home";
import { windowHidden } from "../runtime/pages";
import type { Panel } from "../runtime/panel";
import { probeFda } from "../polls/fda-probe";
import { checkFdaReminder, wirePermissionGate } from "../settings/permission-gate";
import { pollWorkbench, refreshDaemonStatus } from "../polls/refresh";
import { loadAppSettings, showAppVersion, wireSettingsPage } from "../settings/settings-page";
import { wireTabs } from "./tabs";
import { subscribeSystemChanges } from "./system-changes";
import { subscribeTrayEvents } from "./tray-events";
import { requestProviderScan } from "../polls/provider-scan";
import { wireWorkbenchPage } from "../workbench/workbench-page";

export const DAEMON_POLL_MS = 5_000;
export const WORKBENCH_POLL_MS = 10_000;
export const FDA_REMINDER_TICK_MS = 30_000;

// The start-up connect comes after the first status: the account is restored before it, so it
// leaves off a daemon bound to an account while nobody is signed in.
async function refreshDaemonThenAutoConnect(p: Panel): Promise<void> {
  await refreshDaemonStatus(p);
  await connectIfOff(p);
}

async function refreshWorkbenchThenProbe(p: Panel): Promise<void> {
  await pollWorkbench(p);
  void requestProviderScan(p);
  void probeFda(p, false);
}

// What the polls read while the window was hidden may be minutes old: the first workbench poll
// after a show runs at once (the native side answers it with a reply at most a minute old).
function pollWorkbenchOnShow(p: Panel): void {
  p.el.pages.details.ownerDocument.addEventListener("visibilitychange", () => {
    if (!windowHidden(p)) void pollWorkbench(p);
  });
}

// Every step starts without waiting for the one before; the timers run for the page's life.
export function startPanel(p: Panel): void {
  adoptPreviousPanelSession();
  wireTabs(p);
  wireHome(p);
  wireSettingsPage(p);
  wireWorkbenchPage(p);
  wirePermissionGate(p);
  subscribeTrayEvents(p);
  subscribeSystemChanges(p);
  wireAccount(p);
  wirePhonesSignOut(p);
  setInterval(() => checkFdaReminder(p), FDA_REMINDER_TICK_MS);
  startSessionKeepAlive();
  restoreAccount(p);
  if (p.vm.signedInEmail) void syncTelemetryFromAccount(p);
  showAppVersion(p);
  void loadAppSettings(p);
  void refreshDaemonThenAutoConnect(p);
  void refreshWorkbenchThenProbe(p);
  setInterval(() => void refreshDaemonStatus(p), DAEMON_POLL_MS);
  setInterval(() => void pollWorkbench(p), WORKBENCH_POLL_MS);
  pollWorkbenchOnShow(p);
}
