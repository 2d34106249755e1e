import * as texts from "../generated/texts";
import * as commands from "../generated/commands";
import { errorText } from "../runtime/bridge";
import { setText, setVisible } from "../runtime/elements";
import { FDA_REMINDER_INTERVAL_MS, fdaStateLine, shouldRemindFda } from "../model/fda";
import { probeFda } from "../polls/fda-probe";
import { permissionLocked } from "../runtime/pages";
import type { Panel } from "../runtime/panel";
import { platformTexts } from "../runtime/platform";
import { withBusyButton } from "../runtime/busy-button";

// Without confirmed Full Disk Access the panel locks onto the permission page, offers the
// System Settings pane and reminds the user every few minutes while the lock lasts.

export function renderFdaState(p: Panel): void {
  setText(p.el.tccWarmupState, fdaStateLine(p.vm.fdaState, p.vm.fdaDetail));
  setVisible(p.el.tccWarmupState, p.vm.fdaProbed);
}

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
  commands.open_fda_settings().catch((reason) => p.showToast(errorText(reason)));
}

async function recheck(p: Panel): Promise<void> {
  await withBusyButton(
    p.el.permRecheck,
    async () => {
      // A workbench that fails to start does not keep the probe from running.
      await commands.console_start().catch(() => {});
      await probeFda(p, true);
    },
    { running: texts.checking(), idle: texts.fda_recheck() },
  );
}

export function wirePermissionGate(p: Panel): void {
  p.el.permOpen.addEventListener("click", () => openFdaSettings(p));
  p.el.fdaOpen.addEventListener("click", () => openFdaSettings(p));
  p.el.permRecheck.addEventListener("click", () => void recheck(p));
  setVisible(p.el.fdaCard, platformTexts().fda);
}
