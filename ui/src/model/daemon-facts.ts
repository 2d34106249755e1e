import { formatUptime } from "./format";
import type { DaemonStatus } from "./records";

// Facts of the card "后台服务": enough to tell a crashed, displaced or logged-out daemon at a glance.

export interface DaemonFacts {
  facts: string;
  portsHint: string | null;
  authHint: string | null;
}

// A member the daemon left out reads "?" rather than "undefined".
function shown(value: string | number | undefined): string {
  return value == null ? "?" : String(value);
}

function portsHint(ports: NonNullable<DaemonStatus["ports"]>): string | null {
  if (ports.onContract === true) return null;
  const shift = `端口已偏移（控制 ${shown(ports.control)} / 发现 ${shown(ports.discovery)}）：`;
  if (ports.contractFree?.control === true) return `${shift}契约端口现空闲，点上方「升级后台服务」即可归位。`;
  return `${shift}${shown(ports.contract?.control)} 被其它服务占用，属预期的与 0.9.x 并存形态。`;
}

function authHint(auth: NonNullable<DaemonStatus["auth"]>): string | null {
  if (auth.hasToken !== true) return "尚未绑定账号：登录后手机才能接入。";
  if (auth.lastError) return `登录态续期失败（${auth.lastError}）：请重新登录，否则手机连不上。`;
  if (auth.expired === true) return "登录态已过期：请重新登录，否则手机连不上。";
  return null;
}

export function daemonFacts(reachable: boolean, status: DaemonStatus | null): DaemonFacts {
  if (!reachable || !status) {
    return { facts: "后台服务未运行。点主页「安装后台服务」后回来查看。", portsHint: null, authHint: null };
  }
  const runtime = status.runtime;
  let facts = `运行 ${runtime ? formatUptime(runtime.uptimeSec) : "—"}`;
  if (runtime) facts += ` · 累计启动 ${shown(runtime.startCount)} 次`;
  facts += ` · v${shown(status.version)}`;
  return {
    facts,
    portsHint: status.ports ? portsHint(status.ports) : null,
    authHint: status.auth ? authHint(status.auth) : null,
  };
}
