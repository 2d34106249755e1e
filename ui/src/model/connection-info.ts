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

export function localConsoleUrl(config: WorkbenchConfig | null): string {
  const port = config?.ui?.port ?? 3001;
  const token = config?.ui?.autoLoginToken;
  const base = `http://localhost:${port}`;
  // encodeURIComponent keeps exactly A-Z a-z 0-9 - _ . ! ~ * ' ( ) and writes upper-case hex.
  return token ? `${base}/api/auth/auto?ticket=${encodeURIComponent(token)}` : base;
}

export function deviceIdText(status: DaemonStatus | null): string {
  return status?.network?.deviceId || NONE;
}

export function dataPlaneText(status: DaemonStatus | null): string {
  const transport = status?.transport;
  if (transport?.running !== true) return NONE;
  if (!phoneConnected(status)) return "等待手机接入";
  if (transport.pairType === "relay") {
    return transport.relayAddr ? `TURN 中转（${transport.relayAddr}）` : "TURN 中转";
  }
  if (transport.pairType === "p2p") return "P2P 直连";
  return "已连接";
}

export function accessUrlText(publicAccessBaseUrl: string): string {
  return `${publicAccessBaseUrl}/（手机浏览器打开）`;
}

// The local workbench URL, or null while no workbench answers.
export function localUrlText(vm: WorkbenchInputs): string | null {
  const workbench = vm.workbenchStatus;
  if (workbench?.healthy !== true && workbench?.running !== true) return null;
  return localConsoleUrl(vm.workbenchConfig);
}

export function workbenchStateText(vm: WorkbenchInputs, now: number): string {
  const workbench = vm.workbenchStatus;
  const healthy = workbench?.healthy === true;
  let text = NONE;
  if (workbench) {
    text = healthy ? "运行中 ✓" : workbench.running === true ? "进程在，未就绪" : "未运行";
    if (workbench.needsSetup === true) text += "（待初始化）";
  } else if (vm.workbenchError) {
    text = vm.workbenchError;
  }
  if (vm.autoWorkbenchStarting && !healthy) text = "启动中…";
  const progress = freshComponentProgress(workbench, now);
  if (progress && !healthy) text = `下载工作台组件 ${progress}`;
  return text;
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
    return { text: "（未设置——连接后自动生成）", masked: false, toggleText: "显示", toggleEnabled: false };
  }
  return {
    text: shown ? password : "••••••••••",
    masked: !shown,
    toggleText: shown ? "隐藏" : "显示",
    toggleEnabled: true,
  };
}

// `computer` names this side of the link ("Mac", "电脑").
export function linkText(status: DaemonStatus | null, computer: string): string {
  const transport = status?.transport;
  if (transport?.running !== true) return NONE;
  if (!phoneConnected(status)) return "无手机接入（数据面就绪）";
  const rtt = finiteRtt(status);
  if (transport.pairType === "p2p") return rtt === null ? `${computer} ↔ 手机 直连` : `${computer} ↔ 手机 直连（${rtt} ms）`;
  if (transport.pairType === "relay") {
    return rtt === null ? `${computer} → TURN 中继 → 手机` : `${computer} → TURN 中继 → 手机｜端到端 ${rtt} ms`;
  }
  return "已连接";
}

export function trafficText(status: DaemonStatus | null): string {
  const traffic = status?.traffic;
  if (!traffic) return NONE;
  return `↓ ${formatBytes(traffic.rxBytes ?? 0)}  ↑ ${formatBytes(traffic.txBytes ?? 0)}`;
}
