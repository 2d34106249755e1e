import * as texts from "../generated/texts";
import { formatBytes } from "./format";
import type { DaemonStatus, WorkbenchConfig, WorkbenchStatus } from "./records";
import { finiteRtt, freshComponentProgress, phoneConnected } from "./status";

// Texts of the card "连接信息", each derived from the view-model alone.

// The part of the view-model that the workbench rows read.
export interface WorkbenchInputs {
  workbenchStatus: WorkbenchStatus | null;
  workbenchConfig: WorkbenchConfig | null;
  workbenchError: string | null;
  autoWorkbenchStarting: boolean;
}

const NONE = "—";

const workbenchBase = (config: WorkbenchConfig | null) => `http://localhost:${config?.ui?.port ?? 3001}`;

// The address the console opens: signed in by the auto-login ticket when there is one.
export function localConsoleUrl(config: WorkbenchConfig | null): string {
  const token = config?.ui?.autoLoginToken;
  const base = workbenchBase(config);
  // encodeURIComponent keeps exactly A-Z a-z 0-9 - _ . ! ~ * ' ( ) and writes upper-case hex.
  return token ? `${base}/api/auth/auto?ticket=${encodeURIComponent(token)}` : base;
}

export function deviceIdText(status: DaemonStatus | null): string {
  return status?.network?.deviceId || NONE;
}

export function dataPlaneText(status: DaemonStatus | null): string {
  const transport = status?.transport;
  if (transport?.running !== true) return NONE;
  if (!phoneConnected(status)) return texts.waiting_for_phone();
  if (transport.pairType === "relay") {
    return transport.relayAddr ? texts.data_plane_relay_via({ address: transport.relayAddr }) : texts.status_relay();
  }
  if (transport.pairType === "p2p") return texts.status_p2p();
  return texts.connected();
}

export function accessUrlText(publicAccessBaseUrl: string): string {
  return texts.access_url({ url: publicAccessBaseUrl });
}

// The local workbench's address, or null while no workbench answers. It leaves the ticket out:
// the page ends up in screen shares and screenshots, and a click opens the console with it.
export function localUrlText(vm: WorkbenchInputs): string | null {
  const workbench = vm.workbenchStatus;
  if (workbench?.healthy !== true && workbench?.running !== true) return null;
  return `${workbenchBase(vm.workbenchConfig)}/`;
}

export function workbenchStateText(vm: WorkbenchInputs, now: number): string {
  const workbench = vm.workbenchStatus;
  const healthy = workbench?.healthy === true;
  let state = NONE;
  if (workbench) {
    state = healthy ? texts.workbench_running() : workbench.running === true ? texts.workbench_not_ready() : texts.workbench_not_running();
    if (workbench.needsSetup === true) state = texts.workbench_needs_setup({ state });
  } else if (vm.workbenchError) {
    state = vm.workbenchError;
  }
  if (vm.autoWorkbenchStarting && !healthy) state = texts.workbench_starting();
  const progress = freshComponentProgress(workbench, now);
  if (progress && !healthy) state = texts.status_downloading({ progress });
  return state;
}

export function adminUserText(config: WorkbenchConfig | null): string {
  return config?.ui?.adminUser || NONE;
}

export interface PasswordView {
  text: string;
  masked: boolean;
  toggleText: string;
  toggleEnabled: boolean;
}

export function passwordView(config: WorkbenchConfig | null, shown: boolean): PasswordView {
  const password = config?.ui?.adminPassword;
  if (!password) {
    return { text: texts.password_unset(), masked: false, toggleText: texts.show(), toggleEnabled: false };
  }
  return {
    text: shown ? password : "••••••••••",
    masked: !shown,
    toggleText: shown ? texts.hide() : texts.show(),
    toggleEnabled: true,
  };
}

// `computer` names this side of the link ("Mac", "电脑", "Computer").
export function linkText(status: DaemonStatus | null, computer: string): string {
  const transport = status?.transport;
  if (transport?.running !== true) return NONE;
  if (!phoneConnected(status)) return texts.link_no_phone();
  const rtt = finiteRtt(status);
  if (transport.pairType === "p2p") return rtt === null ? texts.link_direct({ computer }) : texts.link_direct_rtt({ computer, rtt });
  if (transport.pairType === "relay") {
    return rtt === null ? texts.link_relay({ computer }) : texts.link_relay_rtt({ computer, rtt });
  }
  return texts.connected();
}

export function trafficText(status: DaemonStatus | null): string {
  const traffic = status?.traffic;
  if (!traffic) return NONE;
  return `↓ ${formatBytes(traffic.rxBytes ?? 0)}  ↑ ${formatBytes(traffic.txBytes ?? 0)}`;
}
