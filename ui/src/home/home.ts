import * as texts from "../generated/texts";
import * as commands from "../generated/commands";
import { errorText } from "../runtime/bridge";
import { connectFlow, disconnectFlow } from "./connect-flow";
import { withBusyButton } from "../runtime/busy-button";
import { localConsoleUrl } from "../model/connection-info";
import type { Panel } from "../runtime/panel";
import { refreshDaemonStatus } from "../polls/refresh";
import { requestProviderScan } from "../polls/provider-scan";
import { dataPlaneRuns } from "../model/status";

// Handlers of the home page: the connect button, the daemon banners and the connection card.

interface InstallButton {
  button: HTMLButtonElement;
  runningText: string;
  doneToast: string;
  idleText: string;
}

async function installDaemon(p: Panel, { button, runningText, doneToast, idleText }: InstallButton): Promise<void> {
  await withBusyButton(
    button,
    async () => {
      try {
        await commands.install_daemon();
        p.showToast(doneToast);
      } catch (reason) {
        p.showToast(errorText(reason));
      }
    },
    { running: runningText, idle: idleText },
  );
  await refreshDaemonStatus(p);
}

function connectOrDisconnect(p: Panel): void {
  void (dataPlaneRuns(p.vm) ? disconnectFlow(p) : connectFlow(p, true));
}

// The row shows the address alone; the console gets it with the auto-login ticket.
function openLocalUrl(p: Panel): void {
  if (p.el.localUrl.disabled) return;
  void requestProviderScan(p);
  commands.console_open({ url: localConsoleUrl(p.vm.workbenchConfig) }).catch((reason) => p.showToast(texts.open_workbench_failed({ error: errorText(reason) })));
}

export function wireHome(p: Panel): void {
  const { el } = p;
  el.connect.addEventListener("click", () => connectOrDisconnect(p));
  el.installDaemon.addEventListener("click", () =>
    installDaemon(p, {
      button: el.installDaemon,
      runningText: texts.installing(),
      doneToast: texts.daemon_installed(),
      idleText: texts.install_daemon_button(),
    }),
  );
  el.upgradeDaemon.addEventListener("click", () =>
    installDaemon(p, {
      button: el.upgradeDaemon,
      runningText: texts.upgrading(),
      doneToast: texts.daemon_upgraded(),
      idleText: texts.upgrade_daemon_button(),
    }),
  );
  el.localUrl.addEventListener("click", () => openLocalUrl(p));
  el.pwToggle.addEventListener("click", () => {
    p.vm.adminPasswordShown = !p.vm.adminPasswordShown;
    p.changes.announce("connectionInfo");
  });
  el.firstPwDismiss.addEventListener("click", () => {
    p.vm.firstAdminPassword = null;
    p.changes.announce("firstPassword");
  });
}
