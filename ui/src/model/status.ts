import * as texts from "../generated/texts";
import { formatMegabytes } from "./format";
import type { DaemonStatus, WorkbenchStatus } from "./records";

// The connection status that the lamp, the status text and the tray dot show.

export type StatusKey = "p2p" | "relay" | "connecting" | "offline" | "error";

export interface Status {
  key: StatusKey;
  text: string;
}

export interface StatusInputs {
  daemonReachable: boolean;
  daemonStatus: DaemonStatus | null;
  workbenchStatus: WorkbenchStatus | null;
  connectStartedAt: number | null;
}

type DaemonInputs = Pick<StatusInputs, "daemonReachable" | "daemonStatus">;

// The data plane runs: the daemon answers and says its transport runs.
export function dataPlaneRuns(inputs: DaemonInputs): boolean {
  return inputs.daemonReachable && inputs.daemonStatus?.transport?.running === true;
}

// The account network of a running data plane, the only one a phone can join through the code.
export function runningNetwork(inputs: DaemonInputs): NonNullable<DaemonStatus["network"]> | null {
  return dataPlaneRuns(inputs) ? (inputs.daemonStatus?.network ?? null) : null;
}

// A workbench component download counts only while its last report is at most 15 s old.
const PROGRESS_FRESH_MS = 15_000;

export function freshComponentProgress(workbench: WorkbenchStatus | null, now: number): string | null {
  const component = workbench?.component;
  if (!component) return null;
  const { received = 0, total, at } = component;
  if (!total || received >= total) return null;
  if (typeof at !== "number" || now - at > PROGRESS_FRESH_MS) return null;
  return `${formatMegabytes(received)}/${formatMegabytes(total)} MB`;
}

export function computeStatus(inputs: StatusInputs, now: number): Status {
  if (!inputs.daemonReachable) return { key: "error", text: texts.status_daemon_unreachable() };
  const progress = freshComponentProgress(inputs.workbenchStatus, now);
  if (progress) return { key: "connecting", text: texts.status_downloading({ progress }) };
  const transport = inputs.daemonStatus?.transport;
  const connecting = inputs.connectStartedAt !== null;
  if (transport?.running === true) {
    if (transport.peerState === "connected") {
      if (transport.pairType === "p2p") return { key: "p2p", text: texts.status_p2p() };
      if (transport.pairType === "relay") return { key: "relay", text: texts.status_relay() };
      return { key: "connecting", text: texts.status_choosing_path() };
    }
    if (transport.peerState === "connecting") return { key: "connecting", text: texts.status_phone_joining() };
    if (connecting) return { key: "connecting", text: texts.status_connecting() };
    return { key: "connecting", text: texts.status_ready() };
  }
  if (connecting) return { key: "connecting", text: texts.status_connecting() };
  return { key: "offline", text: texts.status_offline() };
}

export function finiteRtt(status: DaemonStatus | null): number | null {
  const rtt = status?.transport?.rttMs;
  return typeof rtt === "number" && Number.isFinite(rtt) ? rtt : null;
}

export function phoneConnected(status: DaemonStatus | null): boolean {
  return status?.transport?.running === true && status.transport.peerState === "connected";
}

export function statusSubLine(status: DaemonStatus | null): string {
  const parts: string[] = [];
  if (phoneConnected(status)) {
    const relayAddr = status?.transport?.relayAddr;
    if (status?.transport?.pairType === "relay" && relayAddr) parts.push(texts.status_sub_relay({ address: relayAddr }));
    const rtt = finiteRtt(status);
    if (rtt !== null) parts.push(texts.status_sub_rtt({ rtt }));
  }
  const deviceId = status?.network?.deviceId;
  if (deviceId) parts.push(texts.status_sub_device({ id: deviceId.slice(0, 8) }));
  return parts.join(" · ");
}
