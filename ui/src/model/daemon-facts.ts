import * as texts from "../generated/texts";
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
  const moved = { control: shown(ports.control), discovery: shown(ports.discovery) };
  if (ports.contractFree?.control === true) return texts.daemon_ports_moved_free(moved);
  return texts.daemon_ports_moved_taken({ ...moved, contract: shown(ports.contract?.control) });
}

function authHint(auth: NonNullable<DaemonStatus["auth"]>): string | null {
  if (auth.hasToken !== true) return texts.daemon_unbound();
  if (auth.lastError) return texts.daemon_renewal_failed({ error: auth.lastError });
  if (auth.expired === true) return texts.daemon_sign_in_expired();
  return null;
}

export function daemonFacts(reachable: boolean, status: DaemonStatus | null): DaemonFacts {
  if (!reachable || !status) {
    return { facts: texts.daemon_not_running(), portsHint: null, authHint: null };
  }
  const runtime = status.runtime;
  const version = shown(status.version);
  return {
    facts: runtime
      ? texts.daemon_facts({ uptime: formatUptime(runtime.uptimeSec), starts: shown(runtime.startCount), version })
      : texts.daemon_facts_no_runtime({ version }),
    portsHint: status.ports ? portsHint(status.ports) : null,
    authHint: status.auth ? authHint(status.auth) : null,
  };
}
