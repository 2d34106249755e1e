import { wireAccount } from "../account/account-forms";
import { wirePhonesSignOut } from "../account/phones-signout";
import { startSessionKeepAlive } from "../session/keep-alive";
import { sessionEmail } from "../session/panel-session";
import { adoptPreviousPanelSession } from "../session/previous-session";
import { firstPresent } from "../account/sign-in";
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

// The start-up connect knows first who is signed in: it leaves off a daemon bound to an account
// while nobody is.
async function refreshDaemonThenAutoConnect(p: Panel, signedIn: Promise<void>): Promise<void> {
  await Promise.all([refreshDaemonStatus(p), signedIn]);
  await connectIfOff(p);
}

// The account session stored by an earlier run signs the panel in again (read without the network).
async function restoreSignedIn(p: Panel): Promise<void> {
  const email = firstPresent(await sessionEmail().catch(() => null));
  if (!email) return;
  p.vm.signedInEmail = email;
  p.changes.announce("account");
}

// Then the account's telemetry choice.
async function restoreAccount(p: Panel, signedIn: Promise<void>): Promise<void> {
  await signedIn;
  if (p.vm.signedInEmail) await syncTelemetryFromAccount(p);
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
  const signedIn = restoreSignedIn(p);
  void restoreAccount(p, signedIn);
  showAppVersion(p);
  void loadAppSettings(p);
  void refreshDaemonThenAutoConnect(p, signedIn);
  void refreshWorkbenchThenProbe(p);
  setInterval(() => void refreshDaemonStatus(p), DAEMON_POLL_MS);
  setInterval(() => void pollWorkbench(p), WORKBENCH_POLL_MS);
  pollWorkbenchOnShow(p);
}
