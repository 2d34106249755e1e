import * as texts from "../generated/texts";
import * as commands from "../generated/commands";
import { appVersion, errorText } from "../runtime/bridge";
import { withBusyButton } from "../runtime/busy-button";
import { setText } from "../runtime/elements";
import { platformTexts } from "../runtime/platform";
import type { Panel } from "../runtime/panel";
import type { AppSettings } from "../model/records";
import { refreshWorkbench } from "../polls/refresh";
import { saveAccountTelemetryOptIn } from "../session/account-telemetry";

// The settings page: telemetry, the application switches and the About card.

type SettingKey = keyof AppSettings;

// The settings the panel acts on itself keep a copy in the view-model, taken from the same reply
// at start-up as after a change.
const keptSettings = ["autoOpenConsole", "desktopNotices", "trayShowsState"] as const;

function keepSettings(p: Panel, settings: AppSettings): void {
  for (const key of keptSettings) {
    if (typeof settings[key] === "boolean") p.vm[key] = settings[key];
  }
  p.changes.announce("appSettings");
}

interface AppSwitch {
  input: HTMLInputElement;
  key: SettingKey;
  onText: string;
  offText: string;
}

function appSwitches(p: Panel): AppSwitch[] {
  const platform = platformTexts();
  return [
    { input: p.el.autostartToggle, key: "autostart", onText: texts.autostart_on(), offText: texts.autostart_off() },
    {
      input: p.el.trayVisibleToggle,
      key: "trayVisible",
      onText: platform.trayShown,
      offText: platform.trayHidden,
    },
    {
      input: p.el.autoOpenConsoleToggle,
      key: "autoOpenConsole",
      onText: texts.auto_open_on(),
      offText: texts.auto_open_off(),
    },
    { input: p.el.noticesToggle, key: "desktopNotices", onText: texts.notices_on(), offText: texts.notices_off() },
    { input: p.el.trayStateToggle, key: "trayShowsState", onText: texts.tray_state_on(), offText: texts.tray_state_off() },
  ];
}

export async function loadAppSettings(p: Panel): Promise<void> {
  let settings: AppSettings | null;
  try {
    settings = await commands.app_settings_get<AppSettings | null>();
  } catch {
    return;
  }
  for (const { input, key } of appSwitches(p)) input.checked = settings?.[key] === true;
  keepSettings(p, settings ?? {});
}

async function changeAppSetting(p: Panel, appSwitch: AppSwitch): Promise<void> {
  const value = appSwitch.input.checked;
  let settings: AppSettings | null;
  try {
    settings = await commands.app_settings_set<AppSettings | null>({ [appSwitch.key]: value });
  } catch (reason) {
    p.showToast(errorText(reason));
    await loadAppSettings(p);
    return;
  }
  keepSettings(p, settings ?? {});
  p.showToast(value ? appSwitch.onText : appSwitch.offText);
}

async function changeTelemetry(p: Panel): Promise<void> {
  const enabled = p.el.telemetryToggle.checked;
  // Polls that end meanwhile redraw the switch from the config read before the change.
  p.vm.telemetryPending = enabled;
  try {
    await commands.console_set_telemetry({ enabled });
  } catch (reason) {
    p.vm.telemetryPending = null;
    p.showToast(errorText(reason));
    p.el.telemetryToggle.checked = !enabled;
    return;
  }
  p.showToast(enabled ? texts.telemetry_on() : texts.telemetry_off());
  await refreshWorkbench(p).finally(() => (p.vm.telemetryPending = null));
  if (p.vm.signedInEmail) {
    await saveAccountTelemetryOptIn(enabled).catch(() => p.showToast(texts.telemetry_sync_failed()));
  }
}

// One bundle for support: where it was saved is shown, and the file manager opens on it.
async function exportDiagnostics(p: Panel): Promise<void> {
  try {
    const { path } = await commands.app_export_diagnostics<{ path: string }>();
    p.showToast(texts.diagnostics_saved({ path }));
  } catch (reason) {
    p.showToast(texts.diagnostics_failed({ error: errorText(reason) }));
  }
}

export function showAppVersion(p: Panel): void {
  appVersion()
    .then((version) => setText(p.el.aboutApp, `${platformTexts().appName} ${version}`))
    .catch(() => {});
}

export function wireSettingsPage(p: Panel): void {
  const platform = platformTexts();
  setText(p.el.aboutApp, platform.appName);
  setText(p.el.trayVisibleLabel, platform.trayVisibleLabel);
  setText(p.el.trayWayBack, platform.trayWayBack);
  for (const appSwitch of appSwitches(p)) {
    appSwitch.input.addEventListener("change", () => void changeAppSetting(p, appSwitch));
  }
  p.el.telemetryToggle.addEventListener("change", () => void changeTelemetry(p));
  const exportButton = p.el.exportDiagnostics;
  exportButton.addEventListener("click", () => void withBusyButton(exportButton, () => exportDiagnostics(p)));
}
