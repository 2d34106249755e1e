import { appVersion, errorText, invoke } from "../runtime/bridge";
import { withBusyButton } from "../runtime/busy-button";
import { setText } from "../runtime/elements";
import { platformTexts } from "../runtime/platform";
import type { Panel } from "../runtime/panel";
import type { AppSettings } from "../model/records";
import { refreshWorkbench } from "../polls/refresh";
import { saveAccountTelemetryOptIn } from "../account/telemetry";

// The settings page: telemetry, the three application switches and the About card.

type SettingKey = keyof AppSettings;

interface AppSwitch {
  input: HTMLInputElement;
  key: SettingKey;
  onText: string;
  offText: string;
}

function appSwitches(p: Panel): AppSwitch[] {
  const texts = platformTexts();
  return [
    { input: p.el.autostartToggle, key: "autostart", onText: "已开启开机自动启动", offText: "已关闭开机自动启动" },
    {
      input: p.el.trayVisibleToggle,
      key: "trayVisible",
      onText: texts.trayShown,
      offText: texts.trayHidden,
    },
    {
      input: p.el.autoOpenConsoleToggle,
      key: "autoOpenConsole",
      onText: "已开启连接后自动打开工作台",
      offText: "已关闭连接后自动打开工作台",
    },
  ];
}

export async function loadAppSettings(p: Panel): Promise<void> {
  let settings: AppSettings | null;
  try {
    settings = await invoke<AppSettings | null>("app_settings_get");
  } catch {
    return;
  }
  for (const { input, key } of appSwitches(p)) input.checked = settings?.[key] === true;
  p.vm.autoOpenConsole = settings?.autoOpenConsole === true;
}

async function changeAppSetting(p: Panel, appSwitch: AppSwitch): Promise<void> {
  const value = appSwitch.input.checked;
  try {
    await invoke("app_settings_set", { [appSwitch.key]: value });
  } catch (reason) {
    p.showToast(errorText(reason));
    await loadAppSettings(p);
    return;
  }
  if (appSwitch.key === "autoOpenConsole") p.vm.autoOpenConsole = value;
  p.showToast(value ? appSwitch.onText : appSwitch.offText);
}

async function changeTelemetry(p: Panel): Promise<void> {
  const enabled = p.el.telemetryToggle.checked;
  // Polls that end meanwhile redraw the switch from the config read before the change.
  p.vm.telemetryPending = enabled;
  try {
    await invoke("console_set_telemetry", { enabled });
  } catch (reason) {
    p.vm.telemetryPending = null;
    p.showToast(errorText(reason));
    p.el.telemetryToggle.checked = !enabled;
    return;
  }
  p.showToast(enabled ? "已开启遥测，感谢支持" : "已关闭遥测");
  await refreshWorkbench(p).finally(() => (p.vm.telemetryPending = null));
  if (p.vm.signedInEmail) {
    await saveAccountTelemetryOptIn(enabled).catch(() => p.showToast("云端同步失败：其他设备暂不会跟随此次变更"));
  }
}

// One bundle for support: where it was saved is shown, and the file manager opens on it.
async function exportDiagnostics(p: Panel): Promise<void> {
  try {
    const { path } = await invoke<{ path: string }>("app_export_diagnostics");
    p.showToast(`诊断信息已保存：${path}`);
  } catch (reason) {
    p.showToast(`导出诊断信息失败：${errorText(reason)}`);
  }
}

export function showAppVersion(p: Panel): void {
  appVersion()
    .then((version) => setText(p.el.aboutApp, `${platformTexts().appName} ${version}`))
    .catch(() => {});
}

export function wireSettingsPage(p: Panel): void {
  const texts = platformTexts();
  setText(p.el.aboutApp, texts.appName);
  setText(p.el.trayVisibleLabel, texts.trayVisibleLabel);
  setText(p.el.trayWayBack, texts.trayWayBack);
  for (const appSwitch of appSwitches(p)) {
    appSwitch.input.addEventListener("change", () => void changeAppSetting(p, appSwitch));
  }
  p.el.telemetryToggle.addEventListener("change", () => void changeTelemetry(p));
  const exportButton = p.el.exportDiagnostics;
  exportButton.addEventListener("click", () => void withBusyButton(exportButton, () => exportDiagnostics(p)));
}
