import { errorText, invoke } from "../runtime/bridge";
import { connectFlow, disconnectFlow } from "./connect-flow";
import { withBusyButton } from "../runtime/busy-button";
import type { Panel } from "../runtime/panel";
import { refreshDaemonStatus } from "../polls/refresh";
import { requestProviderScan } from "../workbench/provider-scan";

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
        await invoke("install_daemon");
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
  const running = p.vm.daemonReachable && p.vm.daemonStatus?.transport?.running === true;
  void (running ? disconnectFlow(p) : connectFlow(p, true));
}

function openLocalUrl(p: Panel): void {
  const url = p.el.localUrl.textContent ?? "";
  if (url === "" || url === "—") return;
  void requestProviderScan(p);
  invoke("console_open", { url }).catch((reason) => p.showToast(`打开工作台失败：${errorText(reason)}`));
}

export function wireHome(p: Panel): void {
  const { el } = p;
  el.connect.addEventListener("click", () => connectOrDisconnect(p));
  el.installDaemon.addEventListener("click", () =>
    installDaemon(p, {
      button: el.installDaemon,
      runningText: "正在安装…（请在系统弹窗中输入密码）",
      doneToast: "后台服务安装完成",
      idleText: "安装后台服务（需管理员密码）",
    }),
  );
  el.upgradeDaemon.addEventListener("click", () =>
    installDaemon(p, {
      button: el.upgradeDaemon,
      runningText: "正在升级…（请在系统弹窗中输入密码）",
      doneToast: "后台服务已升级",
      idleText: "一键升级后台服务（需管理员密码）",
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
