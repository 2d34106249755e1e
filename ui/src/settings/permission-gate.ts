import * as texts from "../generated/texts";
import { errorText, invoke } from "../runtime/bridge";
import { setText, setVisible } from "../runtime/elements";
import {
  FDA_REMINDER_INTERVAL_MS,
  fdaStateFrom,
  fdaStateLine,
  manualProbeToast,
  shouldRemindFda,
} from "../model/fda";
import { applyPageGate, permissionLocked } from "../runtime/pages";
import type { Panel } from "../runtime/panel";
import { platformTexts } from "../runtime/platform";
import { withBusyButton } from "../runtime/busy-button";
import { singleFlight } from "../runtime/single-flight";
import type { FdaProbeReply } from "../model/records";

// Without confirmed Full Disk Access the panel locks onto the permission page, offers the
// System Settings pane and reminds the user every few minutes while the lock lasts.

function renderFdaState(p: Panel, detail: string | undefined): void {
  applyPageGate(p);
  setText(p.el.tccWarmupState, fdaStateLine(p.vm.fdaState, detail));
  setVisible(p.el.tccWarmupState, true);
}

async function runProbe(p: Panel, manual: boolean): Promise<void> {
  try {
    const reply = await invoke<FdaProbeReply | null>("probe_full_disk_access");
    p.vm.fdaState = fdaStateFrom(reply?.fda);
    const detail = typeof reply?.detail === "string" && reply.detail !== "" ? reply.detail : undefined;
    renderFdaState(p, detail);
    if (manual) p.showToast(manualProbeToast(p.vm.fdaState, detail));
  } catch (reason) {
    p.vm.fdaState = "unknown";
    renderFdaState(p, errorText(reason));
    if (manual) p.showToast(texts.fda_check_failed({ error: errorText(reason) }));
  }
}

// Callers share the probe in flight; the flag of the caller that started it applies.
export const probeFda = singleFlight(runProbe);

// Only where Full Disk Access exists: elsewhere an unconfirmed state (a probe still running or
// failed) leaves the user nothing to grant.
export function checkFdaReminder(p: Panel): void {
  const now = Date.now();
  const locked = permissionLocked(p);
  if (!shouldRemindFda(locked, p.vm.lastFdaReminderAt, now, FDA_REMINDER_INTERVAL_MS)) return;
  p.vm.lastFdaReminderAt = now;
  p.showToast(texts.fda_reminder());
}

function openFdaSettings(p: Panel): void {
  invoke("open_fda_settings").catch((reason) => p.showToast(errorText(reason)));
}

async function recheck(p: Panel): Promise<void> {
  await withBusyButton(
    p.el.permRecheck,
    async () => {
      // A workbench that fails to start does not keep the probe from running.
      await invoke("console_start").catch(() => {});
      await probeFda(p, true);
    },
    { running: texts.checking(), idle: texts.fda_recheck() },
  );
}

export function wirePermissionGate(p: Panel): void {
  p.el.permOpen.addEventListener("click", () => openFdaSettings(p));
  p.el.fdaOpen.addEventListener("click", () => openFdaSettings(p));
  p.el.permRecheck.addEventListener("click", () => void recheck(p));
  setVisible(p.el.fdaCard, platformTexts().fullDiskAccess);
}
